// The conversion commands of the main window: each gives the editor the
// focus, then replaces the text or refuses with its message, leaving the text
// as it was.
#include "Form1Harness.h"

#include <QAction>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using tarnwick::test::Form1Harness;

class ConversionCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void command_data();
    void command();
};

void ConversionCommandsTest::command_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QByteArray>("converted");
    QTest::addColumn<QByteArray>("refusedInput");
    QTest::addColumn<QString>("refusal");

    const QByteArray vb = "wStrSQL = \"\"\r\nwStrSQL = wStrSQL & \"select \x83\x5c \"\r\n";
    QTest::newRow("extract, button")
        << u"Button2"_s << vb << QByteArray("\r\nselect \x83\x5c \r\n") << QByteArray("select 1")
        << u"既にSQLのみの可能性があります"_s;
    QTest::newRow("extract, hidden Ostrand item")
        << u"Ostrand2"_s << QByteArray("print( \r\n\t\"a \"\r\n);\r\n")
        << QByteArray("\r\na \r\n\r\n") << QByteArray("") << u"既にSQLのみの可能性があります"_s;
    QTest::newRow("Visual Basic, menu")
        << u"VisualBasic3"_s << QByteArray("select \x83\x5c") << vb << QByteArray("x = \"a\"")
        << u"既にVisual Basicコードの可能性があります"_s;
    QTest::newRow("C++, button") << u"Button6"_s << QByteArray("a\r\nb\r\n")
                                 << QByteArray("wStrSQL  = \"\";\r\nwStrSQL += \"a \";\r\n"
                                               "wStrSQL += \"b \";\r\n")
                                 << QByteArray("\"") << u"既にC++コードの可能性があります"_s;
    QTest::newRow("Ostrand, menu")
        << u"Ostrand3"_s << QByteArray("a\r\nb")
        << QByteArray("print( \r\n\t\"a \",\r\n\t\"b \"\r\n);\r\n") << QByteArray("\"x\"")
        << u"既にOstrandコードの可能性があります"_s;
}

void ConversionCommandsTest::command() {
    QFETCH(QString, control);
    QFETCH(QByteArray, sql);
    QFETCH(QByteArray, converted);
    QFETCH(QByteArray, refusedInput);
    QFETCH(QString, refusal);

    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto run = [&] {
        if (auto* button = form.findChild<QToolButton*>(control)) {
            button->setFocus();
            button->click();
        } else {
            form.findChild<QAction*>(control)->trigger();
        }
    };

    h.setText(sql.toStdString());
    run();
    QVERIFY(form.RichEdit1()->hasFocus());
    QCOMPARE(QByteArray::fromStdString(h.text()), converted);
    QVERIFY(h.dialogs.messages.isEmpty());

    h.setText(refusedInput.toStdString());
    run();
    QVERIFY(form.RichEdit1()->hasFocus());
    QCOMPARE(QByteArray::fromStdString(h.text()), refusedInput);
    QCOMPARE(h.dialogs.messages.size(), 1);
    QCOMPARE(h.dialogs.messages[0].title, u"エラー"_s);
    QCOMPARE(h.dialogs.messages[0].text, refusal);
}

QTEST_MAIN(ConversionCommandsTest)
#include "ConversionCommandsTest.moc"
