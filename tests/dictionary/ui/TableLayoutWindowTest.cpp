// The table layout window on a real SQLite file: the name list, the layout
// of a clicked name, the empty-layout message and the insertion of a name
// into the main editor.
#include "EditorBytes.h"
#include "FakeDialogs.h"
#include "Form3.h"
#include "SqlEditor.h"
#include "SqliteSession.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::dictionary;

namespace {

// "社員" and "部署名" in CP932.
const std::string Shain = "\x8E\xD0\x88\xF5";
const std::string Busho = "\x95\x94\x8F\x90\x96\xBC";

struct Fixture {
    test::SqliteSession db;
    SqlEditor mainEditor;
    test::FakeDialogs dialogs;
    Form3 form{{db.oracle, db.settings(), dialogs, mainEditor}};

    Fixture() {
        db.run(
            "CREATE TABLE DEPT (DEPTNO NUMBER(2) NOT NULL, DNAME VARCHAR2(14), LOC VARCHAR2(13))");
        db.run("CREATE UNIQUE INDEX DEPT_PK ON DEPT (DEPTNO)");
        db.run("CREATE TABLE EMP (EMPNO NUMBER(4) NOT NULL, ENAME VARCHAR2(10), HIREDATE DATE, "
               "SAL NUMBER(7,2), COMM NUMBER, DEPTNO NUMBER(2))");
        db.run("CREATE UNIQUE INDEX EMP_PK ON EMP (EMPNO)");
        db.run("CREATE INDEX EMP_NAME ON EMP (ENAME, EMPNO)");
        db.run("CREATE TABLE \"O'HARA\" (" + Busho + " VARCHAR2(20))");
        db.run("CREATE VIEW V_EMP AS SELECT EMPNO, ENAME FROM EMP");
    }
    QStringList names() const {
        QStringList result;
        for (int i = 0; i < form.ListBox1()->count(); ++i)
            result << form.ListBox1()->item(i)->text();
        return result;
    }
    void choose(const QString& name) {
        QList<QListWidgetItem*> found = form.ListBox1()->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        form.ListBox1()->setCurrentItem(found.first());
    }
    std::string layout() const { return EditorBytes(*form.RichEdit1()).text(); }
};

} // namespace

class TableLayoutWindowTest : public QObject {
    Q_OBJECT
private slots:
    void listsTablesAndViewsAndShowsTheWindow();
    void layoutOfAClickedName();
    void quotedTableNameIsFound();
    void logonWithoutUserShowsNoIndexKind();
    void emptyLayoutShowsTheMessageAndHides();
    void doubleClickInsertsTheNameAtTheCaret_data();
    void doubleClickInsertsTheNameAtTheCaret();
    void utf8EditorListsLaysOutAndInsertsNamesBeyondShiftJis();
};

void TableLayoutWindowTest::listsTablesAndViewsAndShowsTheWindow() {
    Fixture f;
    f.form.T2Click();
    QCOMPARE(f.names(), (QStringList{u"DEPT"_s, u"EMP"_s, u"O'HARA"_s, u"V_EMP"_s}));
    QVERIFY(f.form.isVisible());
    // The list taking the focus makes an entry current, but builds nothing.
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.form.ListBox1()->setFocus(Qt::TabFocusReason);
    QVERIFY(f.form.ListBox1()->selectedItems().isEmpty());
    QVERIFY(f.layout().empty());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TableLayoutWindowTest::layoutOfAClickedName() {
    Fixture f;
    f.form.T2Click();
    f.choose(u"EMP"_s);
    QCOMPARE(f.layout(), std::string("EMPNO\t\t\tNUMBER(4)\tNOT NULL\t,/* UNIQUE */ \r\n"
                                     "ENAME\t\t\tVARCHAR2(10)\tNULL\t,/* NONUNIQUE */ \r\n"
                                     "HIREDATE\t\tDATE(7)\tNULL\t,\r\n"
                                     "SAL\t\t\tNUMBER(7)\tNULL\t,\r\n"
                                     "COMM\t\t\tNUMBER(22)\tNULL\t,\r\n"
                                     "DEPTNO\t\t\tNUMBER(2)\tNULL\t,\r\n"));
    QCOMPARE(f.dialogs.busyChanges, (QList<bool>{true, false}));
    // Boxes take effect at the next click, not at once.
    f.form.checkBox(5)->setChecked(false);
    f.form.checkBox(6)->setChecked(false);
    f.form.checkBox(7)->setChecked(false);
    QVERIFY(f.layout().starts_with("EMPNO\t\t\t"));
    f.choose(u"DEPT"_s);
    QCOMPARE(f.layout(), std::string("DEPTNONUMBER(2)\tNOT NULL\t,DNAMEVARCHAR2(14)\tNULL\t,"
                                     "LOCVARCHAR2(13)\tNULL\t,"));
}

void TableLayoutWindowTest::quotedTableNameIsFound() {
    Fixture f;
    f.form.T2Click();
    f.choose(u"O'HARA"_s);
    QCOMPARE(f.layout(), Busho + "\t\t\tVARCHAR2(20)\tNULL\t,\r\n");
}

void TableLayoutWindowTest::logonWithoutUserShowsNoIndexKind() {
    Fixture f;
    f.form.T2Click();
    f.db.logon = "scott"; // no "/": no user name, so no index matches
    f.choose(u"DEPT"_s);
    QVERIFY(f.layout().starts_with("DEPTNO\t\t\tNUMBER(2)\tNOT NULL\t,\r\n"));
}

void TableLayoutWindowTest::emptyLayoutShowsTheMessageAndHides() {
    Fixture f;
    f.form.T2Click();
    for (int number = 1; number <= 11; ++number)
        f.form.checkBox(number)->setChecked(false);
    f.choose(u"EMP"_s);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, u"メッセージ"_s);
    QCOMPARE(f.dialogs.messages[0].text, u"ログインが変更されています！"_s);
    QVERIFY(!f.form.isVisible());
    QVERIFY(f.layout().empty());
    QCOMPARE(f.dialogs.busyDepth, 0);
}

void TableLayoutWindowTest::doubleClickInsertsTheNameAtTheCaret_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("caret");
    QTest::newRow("empty editor") << QByteArray() << 0 << 0 << QByteArray(" EMP ") << 5;
    QTest::newRow("in front of a selection, which stays in the text")
        << QByteArray("SELECT * FROM X") << 14 << 1 << QByteArray("SELECT * FROM  EMP X") << 19;
    QTest::newRow("after double-byte text")
        << QByteArray::fromStdString("-- " + Shain + "\r\nFROM") << 13 << 0
        << QByteArray::fromStdString("-- " + Shain + "\r\nFROM EMP ") << 18;
}

void TableLayoutWindowTest::doubleClickInsertsTheNameAtTheCaret() {
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    QFETCH(int, caret);
    Fixture f;
    EditorBytes main(f.mainEditor);
    main.setText(text.toStdString());
    main.setSelection(static_cast<size_t>(start), static_cast<size_t>(length));
    f.form.T2Click();
    f.choose(u"EMP"_s);
    f.form.ListBox1DblClick();
    QCOMPARE(main.text(), expected.toStdString());
    QCOMPARE(static_cast<int>(main.selection().start), caret);
    QCOMPARE(static_cast<int>(main.selection().length), 0);
    // One undoable step.
    f.mainEditor.undo();
    QCOMPARE(main.text(), text.toStdString());
}

// With a UTF-8 main editor the session speaks UTF-8: names Shift-JIS cannot
// hold are listed, looked up and inserted as they are, and the padding
// counts display columns (社員番 is 6 columns in 9 bytes: three tabs).
void TableLayoutWindowTest::utf8EditorListsLaysOutAndInsertsNamesBeyondShiftJis() {
    Fixture f;
    f.mainEditor.setEncoding(TextEncoding::utf8());
    f.db.oracle.clientSet = TextEncoding::utf8();
    f.db.run("CREATE TABLE \"𠮷野家\" (社員番 VARCHAR2(10) NOT NULL, \"é\" NUMBER(4))");
    f.form.T2Click();
    QVERIFY2(f.names().contains(u"𠮷野家"_s), qPrintable(f.names().join(u',')));
    f.choose(u"𠮷野家"_s);
    QCOMPARE(f.layout(), std::string("社員番\t\t\tVARCHAR2(10)\tNOT NULL\t,\r\n"
                                     "é\t\t\tNUMBER(4)\tNULL\t,\r\n"));
    QCOMPARE(f.form.RichEdit1()->toPlainText(),
             u"社員番\t\t\tVARCHAR2(10)\tNOT NULL\t,\né\t\t\tNUMBER(4)\tNULL\t,\n"_s);
    EditorBytes main(f.mainEditor);
    main.setText("SELECT * FROM");
    main.setSelection(13, 0);
    f.form.ListBox1DblClick();
    QCOMPARE(main.text(), std::string("SELECT * FROM 𠮷野家 "));
    QCOMPARE(main.selection().start, main.text().size());
}

QTEST_MAIN(TableLayoutWindowTest)
#include "TableLayoutWindowTest.moc"
