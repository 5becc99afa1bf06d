// Message boxes and questions with huge texts: what they show is cut to a
// bounded start and end, so the box appears at once.
#include "QtUserDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using tarnwick::QtUserDialogs;

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void shownText_data();
    void shownText();
    void hugeMessageAppearsAtOnce_data();
    void hugeMessageAppearsAtOnce();
};

void MessageBoxTest::shownText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Text longer than 2 * half characters keeps half characters from its start and half from its
    // end, joined by an ellipsis; text of exactly 2 * half characters is shown whole.
    const qsizetype half = QtUserDialogs::MessageCharacters / 2;
    const QString megabyte(1000 * 1000, u'x');
    QTest::newRow("short") << u"接続できません"_s << u"接続できません"_s;
    QTest::newRow("at the limit") << QString(2 * half, u'a') << QString(2 * half, u'a');
    // In this row the start is "ORA-12154: " (11 characters) plus half - 11 x's, and the end is
    // half - 7 x's plus "\n続けますか？" (7 characters), so each side is exactly half characters.
    QTest::newRow("1 MB one line") << u"ORA-12154: "_s + megabyte + u"\n続けますか？"_s
                                   << u"ORA-12154: "_s + QString(half - 11, u'x') + u'…' +
                                          QString(half - 7, u'x') + u"\n続けますか？"_s;
    // An emoji (a surrogate pair) across a cut is left out whole.
    const QString emoji = u"😀"_s;
    // The emoji takes two UTF-16 units, so a cut after half units would split it; each side then
    // keeps only its half - 1 letters.
    const QString pairs =
        QString(half - 1, u'a') + emoji + megabyte + emoji + QString(half - 1, u'b');
    QTest::newRow("surrogate pairs at the cuts")
        << pairs << QString(half - 1, u'a') + u'…' + QString(half - 1, u'b');
    QString lines;
    for (int i = 1; i <= 1000; ++i)
        lines += u"line %1\n"_s.arg(i);
    lines += u"end"_s;
    QString shownLines;
    // The first MessageLines / 2 lines are kept, and the chop lets the ellipsis take the place of
    // the last line break.
    for (int i = 1; i <= QtUserDialogs::MessageLines / 2; ++i)
        shownLines += u"line %1\n"_s.arg(i);
    shownLines.chop(1);
    shownLines += u'…';
    // The last lines run from 1000 - MessageLines / 2 + 2 to 1000, which is MessageLines / 2 - 1
    // lines; with "end" that makes MessageLines / 2 lines at the end too.
    for (int i = 1000 - QtUserDialogs::MessageLines / 2 + 2; i <= 1000; ++i)
        shownLines += u"line %1\n"_s.arg(i);
    shownLines += u"end"_s;
    QTest::newRow("many short lines") << lines << shownLines;
}

void MessageBoxTest::shownText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(QtUserDialogs::shownText(text), shown);
}

void MessageBoxTest::hugeMessageAppearsAtOnce_data() {
    QTest::addColumn<bool>("question");
    QTest::newRow("message") << false;
    QTest::newRow("question") << true;
}

// The real box, opened with 1 MB of text: it shows the cut text, and
// appears within a second (it took 5 to 8 s with the whole text).
void MessageBoxTest::hugeMessageAppearsAtOnce() {
    QFETCH(bool, question);
    const QString text = u"接続文字列: "_s + QString(1000 * 1000, u'x') + u"\nよろしいですか？"_s;
    QString shown;
    qint64 appeared = -1;
    QElapsedTimer clock;
    // The box blocks in its own event loop, so this polls every 5 ms until a visible modal message
    // box exists, then records when it appeared and its text, and answers No.
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(5, answer);
            return;
        }
        appeared = clock.elapsed();
        shown = box->text();
        box->done(QMessageBox::No);
    };
    QtUserDialogs dialogs;
    clock.start();
    // Queued with delay 0 so that it first runs inside the box's event loop, after askYesNo or
    // showMessage has started.
    QTimer::singleShot(0, answer);
    if (question)
        QVERIFY(!dialogs.askYesNo(nullptr, u"エラー"_s, text));
    else
        dialogs.showMessage(nullptr, u"エラー"_s, text);
    QCOMPARE(shown, QtUserDialogs::shownText(text));
    QVERIFY(shown.endsWith(u"\nよろしいですか？"_s));
    qInfo("box appeared after %lld ms", appeared);
    // appeared stays -1 if the box was never seen.
    QVERIFY2(appeared >= 0 && appeared < 1000, qPrintable(QString::number(appeared)));
}

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
