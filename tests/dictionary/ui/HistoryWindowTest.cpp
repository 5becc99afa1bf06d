// The SQL history window on a real SQLite file, whose engine keeps the
// statements it ran as a server's shared pool does.
#include "AutoIndent.h"
#include "Cp932.h"
#include "EditorBytes.h"
#include "FakeDialogs.h"
#include "Form4.h"
#include "SqlEditor.h"
#include "SqliteSession.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTest>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::dictionary;

namespace {

const std::string Older = "SELECT 1\r\n\tFROM DUAL -- older";
const std::string Newer = "SELECT 'A, B' FROM DUAL";
const std::string Other = "SELECT 3 FROM DUAL";

struct Fixture {
    test::SqliteSession db;
    SqlEditor mainEditor;
    test::FakeDialogs dialogs;
    Form4 form{{db.oracle, db.settings(), dialogs, mainEditor}};

    Fixture() {
        runAs("o'brien/x", Other);
        runAs("scott/tiger", Older);
        // First load times count seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        runAs("scott/tiger", Newer);
    }
    // Runs a query in a session of its own, logged on as `user`.
    void runAs(const std::string& user, const std::string& sql,
               TextEncoding set = TextEncoding::shiftJis()) {
        oracle::OracleState session;
        session.opener = &oracle::sqlite::open;
        session.clientSet = set;
        int changed = 1;
        oracle::ConnectOnDemand(session, {db.connect, user, changed});
        session.OraDatabase->CreateDynaset(sql, oracle::DynasetOption::ReadOnly);
    }
    void chooseUser(const QString& name) {
        QList<QListWidgetItem*> found = form.ListBox1()->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        form.ListBox1()->setCurrentItem(found.first());
    }
    // The row of the statement list whose stored text is `text`; -1 if none.
    int rowOf(const std::string& text) const {
        const std::vector<std::string>& stored = form.historyStatements();
        for (size_t k = 0; k < stored.size(); ++k)
            if (stored[k] == text)
                return static_cast<int>(k);
        return -1;
    }
    std::string shown() const { return EditorBytes(*form.RichEdit1()).text(); }
};

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void listsUsersAndTheirStatementsNewestFirst();
    void clickShowsTheStatementOfThatRowAfterSwitchingUsers();
    void autoIndentShowsTheReformattedStatement();
    void aLongStatementShowsItsBeginningInTheListAndAllBelow();
    void utf8StatementsKeepCharactersBeyondShiftJis();
};

void HistoryWindowTest::listsUsersAndTheirStatementsNewestFirst() {
    Fixture f;
    f.form.SQLH1Click();
    QVERIFY(f.form.isVisible());
    QStringList users;
    for (int i = 0; i < f.form.ListBox1()->count(); ++i)
        users << f.form.ListBox1()->item(i)->text();
    QCOMPARE(users, (QStringList{u"O'BRIEN"_s, u"SCOTT"_s}));
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.form.ListBox1()->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.form.ListBox2()->count(), 0);

    f.chooseUser(u"SCOTT"_s);
    int newer = f.rowOf(Newer);
    int older = f.rowOf(Older);
    QVERIFY(newer >= 0 && older >= 0);
    QVERIFY(newer < older);
    QVERIFY(f.rowOf(Other) < 0);
    // One entry more than the rows, the last one empty.
    QCOMPARE(f.form.historyStatements().size(), size_t(f.form.ListBox2()->count()) + 1);
    QVERIFY(f.form.historyStatements().back().empty());
    QString entry = f.form.ListBox2()->item(newer)->text();
    QVERIFY(entry.endsWith(u" -> SELECT 'A, B' FROM DUAL"_s));
    QCOMPARE(entry.indexOf(u'/'), 10); // YYYY-MM-DD/HH24:MI:SS
    QCOMPARE(f.dialogs.busyDepth, 0);
}

void HistoryWindowTest::clickShowsTheStatementOfThatRowAfterSwitchingUsers() {
    Fixture f;
    f.form.SQLH1Click();
    f.chooseUser(u"SCOTT"_s);
    f.chooseUser(u"O'BRIEN"_s);
    QCOMPARE(f.form.ListBox2()->count(), 1);
    f.form.ListBox2()->setCurrentRow(0);
    QCOMPARE(f.shown(), Other);
    f.chooseUser(u"SCOTT"_s);
    // The text box keeps its statement until a statement is clicked.
    QCOMPARE(f.shown(), Other);
    f.form.ListBox2()->setCurrentRow(f.rowOf(Older));
    QCOMPARE(f.shown(), Older); // byte for byte, line break, tab and comment included
    // A new opening empties the statement list and the text box.
    f.form.SQLH1Click();
    QCOMPARE(f.form.ListBox2()->count(), 0);
    QVERIFY(f.shown().empty());
}

void HistoryWindowTest::autoIndentShowsTheReformattedStatement() {
    Fixture f;
    f.form.SQLH1Click();
    f.chooseUser(u"SCOTT"_s);
    f.form.CheckBox1()->setChecked(true);
    f.form.ListBox2()->setCurrentRow(f.rowOf(Newer));
    QCOMPARE(f.shown(), AutoIndentSql(Newer));
    QCOMPARE(f.shown(), std::string("SELECT 'A,\r\n\t B' FROM DUAL"));
}

void HistoryWindowTest::aLongStatementShowsItsBeginningInTheListAndAllBelow() {
    Fixture f;
    // "YYYY-MM-DD/HH:MM:SS -> " is 23 bytes: the double-byte 漢 then takes
    // bytes 1999 and 2000 of the entry, across the list's 2,000-byte cut.
    const std::string head = "SELECT '" + std::string(2000 - 23 - 8 - 1, 'x');
    const std::string text = head + tarnwick::cp932::encode(u"漢字") + std::string(5000, 'y') + "'";
    f.runAs("scott/tiger", text);
    f.form.SQLH1Click();
    f.chooseUser(u"SCOTT"_s);
    int row = f.rowOf(text);
    QVERIFY(row >= 0);
    QString entry = f.form.ListBox2()->item(row)->text();
    QCOMPARE(entry.size(), 1999);
    QVERIFY(entry.endsWith(u" -> "_s + QString::fromLatin1(head.data(), qsizetype(head.size()))));
    f.form.ListBox2()->setCurrentRow(row);
    QCOMPARE(f.shown(), text);
}

// A UTF-8 main editor's session reads the history in UTF-8: 𠮷 and é are
// listed and shown, and the list's cut keeps a four-byte character whole.
void HistoryWindowTest::utf8StatementsKeepCharactersBeyondShiftJis() {
    Fixture f;
    f.mainEditor.setEncoding(TextEncoding::utf8());
    // 23 + 8 + 1967 bytes, then 𠮷 in bytes 1998 to 2001, across the cut.
    const std::string head = "SELECT '" + std::string(2000 - 23 - 8 - 2, 'x');
    const std::string text = head + "𠮷野家" + std::string(100, 'y') + "é'";
    f.runAs("scott/tiger", text, TextEncoding::utf8());
    f.form.SQLH1Click();
    f.chooseUser(u"SCOTT"_s);
    int row = f.rowOf(text);
    QVERIFY(row >= 0);
    QString entry = f.form.ListBox2()->item(row)->text();
    QCOMPARE(entry.size(), 1998);
    QVERIFY(entry.endsWith(u" -> "_s + QString::fromLatin1(head.data(), qsizetype(head.size()))));
    f.form.ListBox2()->setCurrentRow(row);
    QCOMPARE(f.shown(), text);
    QVERIFY(f.form.RichEdit1()->toPlainText().endsWith(u"𠮷野家"_s + QString(100, u'y') + u"é'"_s));
}

QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
