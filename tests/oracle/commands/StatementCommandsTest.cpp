// The syntax check and Execute with their error reports, on a real SQLite
// file and, for the PL/SQL error path, on a scripted connection.
#include "StatementCommands.h"
#include "EditorBytes.h"
#include "FakeDialogs.h"
#include "OracleState.h"
#include "RecordingConnection.h"
#include "SqlEditor.h"
#include "SqliteSession.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::oracle;

namespace {

// "社員" in CP932, so byte offsets differ from character offsets.
const std::string Shain = "\x8E\xD0\x88\xF5";

struct Fixture {
    test::SqliteSession db;
    SqlEditor editor;
    test::FakeDialogs dialogs;
    int stops = 0;
    std::vector<std::string> fetched;
    StatementCommands commands{
        db.oracle,
        db.settings(),
        editor,
        dialogs,
        nullptr,
        [this] { ++stops; },
        [this](const std::string& text, std::shared_ptr<Database>) { fetched.push_back(text); }};
    OracleState& oracle = db.oracle;

    Fixture() {
        db.run("CREATE TABLE EMP (ID INTEGER PRIMARY KEY, NAME VARCHAR2(20), SAL NUMBER(6))");
        db.run("INSERT INTO EMP VALUES (1, 'A', 100), (2, 'B', 200), (3, 'C', 300)");
    }
    std::string total() {
        Dynaset sum =
            oracle.OraDatabase->CreateDynaset("SELECT SUM(SAL) FROM EMP", DynasetOption::ReadOnly);
        return sum.resultSet->value(0).bytes;
    }
    void setText(const std::string& bytes) { EditorBytes(editor).setText(bytes); }
    EditorBytes::Selection selection() { return EditorBytes(editor).selection(); }
};

// The commands on a scripted connection that records its calls; each open
// takes the script as it is then.
struct RecordingFixture {
    std::vector<std::string> calls;
    int opened = 0;
    test::RecordingConnection::Script script;
    OracleState oracle;
    std::string connect = "ORCL", logon = "scott/tiger";
    int logonChanged = 0;
    SqlEditor editor;
    test::FakeDialogs dialogs;
    StatementCommands commands{oracle,
                               {connect, logon, logonChanged},
                               editor,
                               dialogs,
                               nullptr,
                               [] {},
                               [](const std::string&, std::shared_ptr<Database>) {}};

    explicit RecordingFixture(test::RecordingConnection::Script initial)
        : script(std::move(initial)) {
        oracle.opener = [this](const std::string&, const std::string&, tarnwick::TextEncoding) {
            ++opened;
            return std::make_unique<test::RecordingConnection>(script, calls);
        };
    }
    void setText(const std::string& bytes) { EditorBytes(editor).setText(bytes); }
    EditorBytes::Selection selection() { return EditorBytes(editor).selection(); }
};

} // namespace

class StatementCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void checkOfAQueryReportsNoErrorsAndFetchesNothing();
    void checkOfAnUpdateLeavesNoTrace();
    void whileACheckIsShownNothingSeesItsChanges();
    void checkMarksTheWrongTokenAfterDoubleByteText_data();
    void checkMarksTheWrongTokenAfterDoubleByteText();
    void emptyEditorOnlyConnects();
    void executeAsksAndCommitsOrRollsBack_data();
    void executeAsksAndCommitsOrRollsBack();
    void executeHandsAnAcceptedQueryToTheFetchUnprepared();
    void executeOfARejectedQueryFetchesNothing();
    void executeOfARejectedUpdateRollsBackWithoutAQuestion();
    void plsqlErrorReconnectsThenMarksTheColumn();
    void failureWithoutServerTextFollowsTheCallersOutcome();
    void checkNeverSendsAStatementTheServerCommits();
    void queryChecksOnlyCheckTheQuery();
    void compilationErrorsAreShownAndMarkedWithoutAQuestion();
    void aWarningIsShownBeforeTheQuestion();
    void aLostConnectionIsToldOnceAndTheNextCommandOpensANewSession();
    void aLogonWarningIsShownOnce();
};

void StatementCommandsTest::checkOfAQueryReportsNoErrorsAndFetchesNothing() {
    Fixture f;
    f.setText("-- names\r\nselect NAME\r\n  from EMP");
    f.commands.OracleO1Click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, u"メッセージ"_s);
    QCOMPARE(f.dialogs.messages[0].text, u"エラーはありません"_s);
    QCOMPARE(f.dialogs.busyChanges, (QList<bool>{true, false}));
    QVERIFY(f.fetched.empty());
    QCOMPARE(f.stops, 0);
}

void StatementCommandsTest::checkOfAnUpdateLeavesNoTrace() {
    Fixture f;
    f.setText("UPDATE EMP SET SAL = SAL * 2");
    f.commands.OracleO1Click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, u"エラーはありません"_s);
    QCOMPARE(f.dialogs.busyDepth, 0);
    QCOMPARE(f.total(), std::string("600"));
}

void StatementCommandsTest::whileACheckIsShownNothingSeesItsChanges() {
    // What the result worker would read if it opened its query while the
    // user reads the check's answer.
    Fixture f;
    std::vector<std::string> seen;
    f.dialogs.onMessage = [&](const test::FakeDialogs::Message&) { seen.push_back(f.total()); };
    for (const char* text : {"UPDATE EMP SET SAL = SAL * 2", "DELETE FROM EMP WHERE ID = 1",
                             "UPDATE EMP SET SAL = SAL * 2 WHERE NAMEX = 1"}) {
        f.setText(text);
        f.commands.OracleO1Click();
    }
    QCOMPARE(seen, (std::vector<std::string>{"600", "600", "600"}));
    QCOMPARE(f.total(), std::string("600"));
}

void StatementCommandsTest::checkMarksTheWrongTokenAfterDoubleByteText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::newRow("misspelt table") << QByteArray("SELECT * FROM EMPX") << 14 << 4;
    QTest::newRow("unknown column after a double-byte literal")
        << QByteArray::fromStdString("SELECT '" + Shain + "', NAMEX FROM EMP") << 15 << 5;
    QTest::newRow("syntax error in an update on the second line")
        << QByteArray::fromStdString("-- " + Shain + "\r\nUPDATE EMP SET SAL = = 1") << 30 << 1;
}

void StatementCommandsTest::checkMarksTheWrongTokenAfterDoubleByteText() {
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);
    Fixture f;
    f.setText(text.toStdString());
    f.commands.OracleO1Click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, u"Oracleエラーメッセージ"_s);
    QVERIFY(!f.dialogs.messages[0].text.isEmpty());
    QCOMPARE(f.dialogs.busyDepth, 0);
    QCOMPARE(static_cast<int>(f.selection().start), start);
    QCOMPARE(static_cast<int>(f.selection().length), length);
    QCOMPARE(f.total(), std::string("600"));
}

void StatementCommandsTest::emptyEditorOnlyConnects() {
    Fixture f;
    f.oracle.OraSession.reset();
    f.oracle.OraDatabase.reset();
    f.commands.OracleO1Click();
    f.commands.R2Click();
    QVERIFY(f.oracle.OraDatabase);
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(f.dialogs.busyChanges.isEmpty());
    QCOMPARE(f.stops, 1);
}

void StatementCommandsTest::executeAsksAndCommitsOrRollsBack_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QByteArray>("total");
    QTest::newRow("yes commits") << true << QByteArray("1200");
    QTest::newRow("no rolls back") << false << QByteArray("600");
}

void StatementCommandsTest::executeAsksAndCommitsOrRollsBack() {
    QFETCH(bool, yes);
    QFETCH(QByteArray, total);
    Fixture f;
    f.setText("update EMP set SAL = SAL * 2");
    f.dialogs.yesNoAnswers.enqueue(yes);
    f.commands.R2Click();
    QCOMPARE(f.dialogs.questions.size(), 1);
    QCOMPARE(f.dialogs.questions[0].title, u"メッセージ"_s);
    QCOMPARE(f.dialogs.questions[0].text, u"データは3件 更新されました。\nコミットしますか？"_s);
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(f.dialogs.busyChanges.isEmpty());
    QCOMPARE(f.total(), total.toStdString());
    // Nothing is left open: a new transaction can begin.
    f.oracle.OraSession->BeginTrans();
    f.oracle.OraSession->RollBack();
}

void StatementCommandsTest::executeHandsAnAcceptedQueryToTheFetchUnprepared() {
    Fixture f;
    const std::string text = "SELECT NAME -- who\r\nFROM EMP";
    f.setText(text);
    f.commands.R2Click();
    QCOMPARE(f.stops, 1);
    QCOMPARE(f.fetched, std::vector<std::string>{text});
    QVERIFY(f.dialogs.messages.isEmpty());
}

void StatementCommandsTest::executeOfARejectedQueryFetchesNothing() {
    Fixture f;
    f.setText("SELECT * FROM NOWHERE");
    f.commands.R2Click();
    QVERIFY(f.fetched.empty());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, u"Oracleエラーメッセージ"_s);
    QCOMPARE(static_cast<int>(f.selection().start), 14);
    QCOMPARE(static_cast<int>(f.selection().length), 7);
}

void StatementCommandsTest::executeOfARejectedUpdateRollsBackWithoutAQuestion() {
    Fixture f;
    f.setText("UPDATE EMP SET SALX = 1");
    f.commands.R2Click();
    QVERIFY(f.dialogs.questions.isEmpty());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(static_cast<int>(f.selection().start), 15);
    QCOMPARE(static_cast<int>(f.selection().length), 4);
    QCOMPARE(f.oracle.OraDatabase->LastServerErrText(), std::string());
    // The transaction was ended: a new one can begin.
    f.oracle.OraSession->BeginTrans();
    f.oracle.OraSession->RollBack();
}

void StatementCommandsTest::plsqlErrorReconnectsThenMarksTheColumn() {
    test::RecordingConnection::Script script;
    script.failExecute = true;
    script.errorText = "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'XNULL' must be "
                       "declared\nORA-06550: line 1, column 7:\nPL/SQL: Statement ignored";
    RecordingFixture f(script);
    f.setText("BEGIN XNULL; END;");
    f.commands.R2Click();
    QCOMPARE(f.opened, 2);
    // Neither commit nor rollback: the transaction goes with the old session.
    QCOMPARE(f.calls,
             (std::vector<std::string>{"begin", "execute BEGIN XNULL; END;", "reset", "reset"}));
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].text.startsWith(u"ORA-06550: line 1, column 7:"_s));
    QCOMPARE(f.selection().start, size_t(6));
    QCOMPARE(f.selection().length, size_t(5));
}

void StatementCommandsTest::failureWithoutServerTextFollowsTheCallersOutcome() {
    test::RecordingConnection::Script script;
    script.failExecute = true; // fails with an empty text
    RecordingFixture f(script);
    f.setText("DELETE FROM T");
    f.commands.OracleO1Click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, u"エラーはありません。\nロールバックを行いました。"_s);
    QCOMPARE(f.calls.back(), std::string("rollback"));

    f.calls.clear();
    f.dialogs.yesNoAnswers.enqueue(true);
    f.commands.R2Click();
    QCOMPARE(f.dialogs.questions.size(), 1);
    QCOMPARE(f.dialogs.questions[0].text, u"実行が完了しました。\nコミットしますか？"_s);
    QCOMPARE(f.calls,
             (std::vector<std::string>{"begin", "execute DELETE FROM T", "reset", "commit"}));
}

void StatementCommandsTest::checkNeverSendsAStatementTheServerCommits() {
    test::RecordingConnection::Script script;
    script.committedByServer = true;
    RecordingFixture f(script);
    f.setText("DROP TABLE EMP");
    f.commands.OracleO1Click();
    QVERIFY(f.calls.empty());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, u"メッセージ"_s);
    QCOMPARE(f.dialogs.busyDepth, 0);
}

void StatementCommandsTest::queryChecksOnlyCheckTheQuery() {
    RecordingFixture f({});
    f.setText("SELECT * FROM T");
    f.commands.OracleO1Click();
    f.commands.R2Click();
    QCOMPARE(f.calls, (std::vector<std::string>{"check SELECT * FROM T", "check SELECT * FROM T"}));
    QCOMPARE(f.dialogs.messages.size(), 1); // the check's "エラーはありません"
}

void StatementCommandsTest::compilationErrorsAreShownAndMarkedWithoutAQuestion() {
    test::RecordingConnection::Script script;
    script.warning = {"ORA-24344: success with compilation error\n"
                      "1/22 PLS-00201: identifier 'XNULL' must be declared",
                      true, 39};
    RecordingFixture f(script);
    f.setText("CREATE OR REPLACE PROCEDURE P IS BEGIN XNULL; END;");
    f.commands.R2Click();
    QVERIFY(f.dialogs.questions.isEmpty());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, u"Oracleエラーメッセージ"_s);
    QVERIFY(f.dialogs.messages[0].text.startsWith(u"コンパイルエラーがあります。\n"_s));
    QVERIFY(f.dialogs.messages[0].text.contains(u"1/22 PLS-00201"_s));
    QCOMPARE(f.selection().start, size_t(39));
    QCOMPARE(f.selection().length, size_t(5));
}

void StatementCommandsTest::aWarningIsShownBeforeTheQuestion() {
    test::RecordingConnection::Script script;
    script.rowsAffected = 2;
    script.warning.text = "ORA-24347: Warning of a NULL column in an aggregate function";
    RecordingFixture f(script);
    f.setText("UPDATE T SET N = (SELECT MAX(N) FROM U)");
    f.dialogs.yesNoAnswers.enqueue(false);
    f.commands.R2Click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].text.contains(u"ORA-24347"_s));
    QCOMPARE(f.dialogs.questions.size(), 1);
    QCOMPARE(f.dialogs.questions[0].text, u"データは2件 更新されました。\nコミットしますか？"_s);
}

void StatementCommandsTest::aLostConnectionIsToldOnceAndTheNextCommandOpensANewSession() {
    test::RecordingConnection::Script script;
    script.failExecute = true;
    script.failingCallLosesConnection = true;
    script.errorText = "ORA-03113: end-of-file on communication channel";
    RecordingFixture f(script);
    f.setText("UPDATE T SET N = 1");
    f.commands.R2Click(); // the rollback of the report must not fail
    QVERIFY(f.dialogs.questions.isEmpty());
    QCOMPARE(f.dialogs.messages.size(), 2);
    QCOMPARE(f.dialogs.messages[0].text, u"ORA-03113: end-of-file on communication channel"_s);
    QVERIFY(f.dialogs.messages[1].text.startsWith(u"Oracleとの接続が切れました。"_s));
    QVERIFY(f.dialogs.messages[1].text.contains(u"コミットしていなかった変更は失われています"_s));

    f.script.failExecute = false;
    f.script.rowsAffected = 1;
    f.dialogs.yesNoAnswers.enqueue(true);
    f.commands.R2Click();
    QCOMPARE(f.opened, 2);
    QCOMPARE(f.dialogs.messages.size(), 2); // told once
    QCOMPARE(f.dialogs.questions.size(), 1);
    QCOMPARE(std::vector<std::string>(f.calls.end() - 2, f.calls.end()),
             (std::vector<std::string>{"commit", "reset"}));
}

void StatementCommandsTest::aLogonWarningIsShownOnce() {
    test::RecordingConnection::Script script;
    script.logonWarning = "ORA-28002: the password will expire within 7 days";
    RecordingFixture f(script);
    f.commands.OracleO1Click(); // empty editor: only connects
    f.commands.OracleO1Click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, u"ログオン時にサーバーから警告がありました。\n"
                                         u"ORA-28002: the password will expire within 7 days"_s);
}

QTEST_MAIN(StatementCommandsTest)
#include "StatementCommandsTest.moc"
