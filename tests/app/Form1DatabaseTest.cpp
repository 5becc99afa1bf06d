// The main window's database commands with the windows they open, on a
// real SQLite file: the buttons run them, and closing the main window
// during a fill stops it and ends the program's windows.
#include "FetchController.h"
#include "Form1Harness.h"
#include "Form2.h"
#include "Form3.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using tarnwick::test::Form1Harness;

class Form1DatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void init() { qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path())); }
    void buttonsRunTheDatabaseCommands();
    void closingDuringAFillStopsItAndEndsTheProgramsWindows();

private:
    // The engine's statement history, away from the working directory (a
    // run started in the source tree once left history files in it).
    QTemporaryDir dataHome_;
};

namespace {

void useScratchDatabase(Form1Harness& h) {
    h.state.ConnectString = "sqlite:" + h.path(u"t.db"_s).toStdString();
    h.state.UserPassword = "scott/";
    h.state.LogonChanged = 1;
}

QToolButton* button(tarnwick::Form1& form, const char* name) {
    return form.findChild<QToolButton*>(QString::fromLatin1(name));
}

} // namespace

void Form1DatabaseTest::buttonsRunTheDatabaseCommands() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    useScratchDatabase(h);
    h.setText("CREATE TABLE T (A NUMBER(3))");
    h.dialogs.yesNoAnswers.enqueue(true);
    button(form, "Button8")->click(); // Execute: commit
    QCOMPARE(h.dialogs.questions.size(), 1);

    h.setText("SELECT A FROM TX");
    button(form, "Button3")->click(); // syntax check: the wrong table is selected
    QCOMPARE(h.dialogs.messages.size(), 1);
    QCOMPARE(h.dialogs.messages[0].title, u"Oracleエラーメッセージ"_s);
    QCOMPARE(h.selection().start, size_t(14));
    QCOMPARE(h.selection().length, size_t(2));

    button(form, "Button9")->click(); // table layout lists the new table
    QVERIFY(form.Form3()->isVisible());
    QCOMPARE(form.Form3()->ListBox1()->count(), 1);
}

void Form1DatabaseTest::closingDuringAFillStopsItAndEndsTheProgramsWindows() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    useScratchDatabase(h);
    h.setText("SELECT X FROM (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C "
              "WHERE X < 100000000) SELECT X FROM C)");
    form.R2Click();
    tarnwick::oracle::ui::Form2& results = *form.Form2();
    QVERIFY(results.isVisible());
    QCOMPARE(results.controller().state(), 1);
    form.close();
    QCOMPARE(results.controller().state(), 0);
    // No window is left to keep the program running.
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

QTEST_MAIN(Form1DatabaseTest)
#include "Form1DatabaseTest.moc"
