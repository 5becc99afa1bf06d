// The data dictionary views on the SQLite engine, read with the queries the
// table layout and history windows send, written as an Oracle server would
// also accept them.
#include "Environment.h"
#include "PrivateFiles.h"
#include "ScratchDatabase.h"
#include "SqlArea.h"
#include "SqliteEngine.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace tarnwick::oracle;

namespace {

// One row per column of table :1; the index kind comes from indexes owned
// by user :2.
constexpr const char* ColumnQuery =
    "SELECT C.TABLE_NAME, MAX(C.COLUMN_NAME), MAX(NVL(IND_COLUMNS.UNIQUENESS, ' ')) UNIQUEKEY, "
    "MAX(CASE C.NULLABLE WHEN 'N' THEN 'NOT NULL' ELSE 'NULL' END) NULLFLG, "
    "MAX(C.DATA_TYPE || '(' || NVL(C.DATA_PRECISION, C.DATA_LENGTH) || ')') DATATYPE, "
    "C.COLUMN_ID "
    "FROM COLS C LEFT OUTER JOIN (SELECT IC.TABLE_NAME, IC.COLUMN_NAME, IX.UNIQUENESS "
    "FROM ALL_IND_COLUMNS IC LEFT OUTER JOIN ALL_INDEXES IX ON IX.INDEX_NAME = IC.INDEX_NAME "
    "WHERE IC.TABLE_NAME = :1 AND IC.TABLE_OWNER = :2) IND_COLUMNS "
    "ON IND_COLUMNS.TABLE_NAME = C.TABLE_NAME AND IND_COLUMNS.COLUMN_NAME = C.COLUMN_NAME "
    "WHERE C.TABLE_NAME = :1 GROUP BY C.TABLE_NAME, C.COLUMN_ID ORDER BY C.COLUMN_ID";

// The statements of user :1, newest first.
constexpr const char* HistoryQuery =
    "SELECT S.FIRST_LOAD_TIME || ' -> ' || S.SQL_TEXT MIX_TEXT, S.SQL_TEXT "
    "FROM SYS.V_$SQLAREA S, ALL_USERS U WHERE S.PARSING_USER_ID = U.USER_ID AND U.USERNAME = :1 "
    "ORDER BY U.USERNAME, S.FIRST_LOAD_TIME DESC";

// Runs the query with the values bound in order and copies every field of every row as its bytes,
// rows in the order the result gives them; a query with no rows gives an empty vector.
std::vector<std::vector<std::string>> rows(EngineConnection& db, const std::string& query,
                                           const BoundValues& values = {}) {
    std::vector<std::vector<std::string>> out;
    auto result = db.openQuery(query, values);
    for (; !result->eof(); result->moveNext()) {
        out.emplace_back();
        for (int k = 0; k < result->fieldCount(); ++k)
            out.back().push_back(result->value(k).bytes);
    }
    return out;
}

using Rows = std::vector<std::vector<std::string>>;

// Each test gets its own scratch file holding EMP, its two indexes, the quoted table O'NEIL and
// the view EMP_V, plus a connection as scott opened after those objects exist.
class SqliteDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema is written straight into the scratch file before the connection opens. The
        // unique index on ENAME and the two-column index on DEPTNO and ENAME feed the UNIQUENESS
        // column, the quoted table name checks quoting, and the non-ASCII column checks names
        // outside ASCII.
        scratch.exec("CREATE TABLE EMP(EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10) NOT NULL, "
                     "HIREDATE DATE, SAL NUMBER(7,2), COMM NUMBER, DEPTNO NUMBER(2), 備考 TEXT);"
                     "CREATE UNIQUE INDEX EMP_ENAME_UK ON EMP(ENAME);"
                     "CREATE INDEX EMP_DEPT_IX ON EMP(DEPTNO, ENAME);"
                     "CREATE TABLE \"O'NEIL\"(ID INTEGER PRIMARY KEY, X CHAR(3));"
                     "CREATE VIEW EMP_V AS SELECT EMPNO, ENAME FROM EMP;");
        db = sqlite::open(scratch.connectString(), "scott/tiger");
    }

    ScratchDatabase scratch;
    // Some tests reset and reopen this connection to check what is kept after a connection ends.
    std::unique_ptr<EngineConnection> db;
};

// TAB lists both tables and views with their kind. DDL sent through the same connection shows up
// in the very next read: NEW_T appears and EMP_V is gone.
TEST_F(SqliteDictionary, TabListsTheUsersTablesAndViewsAndFollowsDdl) {
    EXPECT_EQ(rows(*db, "SELECT TNAME, TABTYPE FROM TAB ORDER BY TNAME"),
              (Rows{{"EMP", "TABLE"}, {"EMP_V", "VIEW"}, {"O'NEIL", "TABLE"}}));
    db->execute("CREATE TABLE NEW_T(A)", {});
    db->execute("DROP VIEW EMP_V", {});
    EXPECT_EQ(rows(*db, "SELECT TNAME FROM TAB ORDER BY TNAME"),
              (Rows{{"EMP"}, {"NEW_T"}, {"O'NEIL"}}));
}

// DATATYPE takes DATA_PRECISION, or DATA_LENGTH when that is missing, so SAL NUMBER(7,2) shows
// NUMBER(7) and a bare NUMBER shows 22. ENAME is in both indexes, so MAX picks "UNIQUE" over
// "NONUNIQUE", because 'U' sorts after 'N'.
TEST_F(SqliteDictionary, ColumnQueryGivesTheTableLayout) {
    Rows expected = {
        {"EMP", "EMPNO", "UNIQUE", "NOT NULL", "NUMBER(4)", "1"},
        {"EMP", "ENAME", "UNIQUE", "NOT NULL", "VARCHAR2(10)", "2"},
        {"EMP", "HIREDATE", "", "NULL", "DATE(7)", "3"},
        {"EMP", "SAL", "", "NULL", "NUMBER(7)", "4"},
        {"EMP", "COMM", "", "NULL", "NUMBER(22)", "5"},
        {"EMP", "DEPTNO", "NONUNIQUE", "NULL", "NUMBER(2)", "6"},
        {"EMP", sjis(u"備考"), "", "NULL", "VARCHAR2(4000)", "7"},
    };
    EXPECT_EQ(rows(*db, ColumnQuery, {"EMP", "SCOTT"}), expected);
    // Another owner's indexes do not count.
    for (auto& row : expected)
        row[2] = "";
    // With an owner that matches no index, nothing joins, so only the uniqueness column changes;
    // every other column stays as before.
    EXPECT_EQ(rows(*db, ColumnQuery, {"EMP", ""}), expected);
    // A quote in the table name; the rowid key shows as a unique index.
    EXPECT_EQ(rows(*db, ColumnQuery, {"O'NEIL", "SCOTT"}),
              (Rows{{"O'NEIL", "ID", "UNIQUE", "NOT NULL", "NUMBER(22)", "1"},
                    {"O'NEIL", "X", "", "NULL", "CHAR(3)", "2"}}));
    // COLS follows a new table at once.
    db->execute("CREATE TABLE LATE(A VARCHAR2(5))", {});
    // LATE was created just before through this connection, and its VARCHAR2(5) column gives
    // DATA_LENGTH 5.
    EXPECT_EQ(rows(*db,
                   "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH FROM COLS WHERE TABLE_NAME = :1",
                   {"LATE"}),
              (Rows{{"A", "VARCHAR2", "5"}}));
}

// The dictionary names must not exist as objects in the user's file. The count is taken through
// scratch's own access to the file, kept in CHECK_DONE, then read back through a fresh connection.
TEST_F(SqliteDictionary, NothingIsWrittenIntoTheUsersFile) {
    db->execute("CREATE TABLE MORE(A)", {});
    // The connection is closed first, so anything it writes when it ends is already in the file
    // before the count.
    db.reset();
    scratch.exec("CREATE TABLE CHECK_DONE(N); INSERT INTO CHECK_DONE SELECT COUNT(*) FROM "
                 "sqlite_schema WHERE name IN ('TAB', 'COLS', 'DUAL', 'ALL_USERS', 'V_$SQLAREA', "
                 "'ALL_INDEXES', 'ALL_IND_COLUMNS');");
    auto again = sqlite::open(scratch.connectString(), "scott/tiger");
    EXPECT_EQ(rows(*again, "SELECT N FROM CHECK_DONE"), (Rows{{"0"}}));
}

TEST_F(SqliteDictionary, HistoryListsAUsersStatementsNewestFirstAndSurvivesARestart) {
    // The same text runs twice so that EXECUTIONS can be checked as 2 at the end.
    db->openQuery("SELECT ENAME FROM EMP", {});
    db->openQuery("SELECT ENAME FROM EMP", {});
    db->execute(sjis(u"UPDATE EMP SET 備考 = '済' WHERE 1 = 0"), {});
    // Statements from another user must stay out of SCOTT's history, even though this user is
    // listed in ALL_USERS.
    auto other = sqlite::open(scratch.connectString(), "hanako/pw");
    other->openQuery("SELECT 'hanako' FROM DUAL", {});
    other.reset();
    db.reset(); // written out when the connection ends

    // Seed an older statement straight into the history file.
    std::string file =
        sqlite::SqlArea::historyFileFor(tarnwick::platform::privatefiles::resolved(scratch.path()));
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // rfind from position 0 returns 0 only when the path starts with the scratch directory's
    // data/tarnwick/sqlarea/ prefix.
    EXPECT_EQ(file.rfind(scratch.dir() + "/data/tarnwick/sqlarea/", 0), 0u);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // The seeded row takes SCOTT's id from the users table. Its load time is older than any
    // statement run here, so the descending sort puts it last.
    ASSERT_EQ(sqlite3_exec(raw,
                           "INSERT INTO statements(hash, sql_text, first_load_time, "
                           "parsing_user_id, executions, last_run) SELECT 0, 'SELECT OLD FROM "
                           "DUAL', '2001-02-03/04:05:06', id, 7, 0 FROM users WHERE name = "
                           "'SCOTT'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    // The user name is given in mixed case here, yet the history bound as SCOTT must still include
    // the rows written under SCOTT.
    db = sqlite::open(scratch.connectString(), "Scott/tiger");
    EXPECT_EQ(rows(*db, "SELECT USERNAME FROM ALL_USERS ORDER BY USERNAME"),
              (Rows{{"HANAKO"}, {"SCOTT"}}));
    Rows history = rows(*db, HistoryQuery, {"SCOTT"});
    // At least four rows are needed, so back() and the loop below read real rows.
    ASSERT_GE(history.size(), 4u);
    EXPECT_EQ(history.back(),
              (std::vector<std::string>{"2001-02-03/04:05:06 -> SELECT OLD FROM DUAL",
                                        "SELECT OLD FROM DUAL"}));
    std::vector<std::string> texts;
    for (const auto& row : history) {
        texts.push_back(row[1]);
        // The load time is 19 characters, for example "2001-02-03/04:05:06": a 10-character date,
        // '/', then an 8-character time. So the text after it starts with " -> ", and index 10 is
        // the slash.
        EXPECT_EQ(row[0].substr(19), " -> " + row[1]);
        EXPECT_EQ(row[0][10], '/');
    }
    EXPECT_NE(
        std::find(texts.begin(), texts.end(), sjis(u"UPDATE EMP SET 備考 = '済' WHERE 1 = 0")),
        texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "SELECT 'hanako' FROM DUAL"), texts.end());
    // The two identical SELECTs share one history row whose count is 2.
    EXPECT_EQ(rows(*db, "SELECT EXECUTIONS FROM SYS.V_$SQLAREA WHERE SQL_TEXT = :1",
                   {"SELECT ENAME FROM EMP"}),
              (Rows{{"2"}}));
}

TEST_F(SqliteDictionary, HistoryStaysInMemoryWhenItsDirectoryCannotBeWritten) {
    db.reset();
    // A file where the data directory should be: nothing can be created.
    std::string blocked = scratch.dir() + "/blocked";
    // XDG_DATA_HOME is pointed at this file, so no history directory can be made under it.
    scratch.exec("CREATE TABLE IF NOT EXISTS BLOCK(A)", "blocked");
    tarnwick::platform::setEnvironmentVariable("XDG_DATA_HOME", blocked);
    std::vector<std::string> notices;
    // Notices are collected into a local vector. The handler is cleared again before the checks so
    // it never outlives that vector.
    sqlite::SqlArea::setNoticeHandler([&](const std::string& text) { notices.push_back(text); });
    db = sqlite::open(scratch.connectString(), "scott/tiger");
    db->openQuery("SELECT 42 FROM DUAL", {});
    // Even without a file, the execution is still counted for the live connection.
    EXPECT_EQ(rows(*db, "SELECT EXECUTIONS FROM SYS.V_$SQLAREA WHERE SQL_TEXT = :1",
                   {"SELECT 42 FROM DUAL"}),
              (Rows{{"1"}}));
    // A second open must not report the failure again; exactly one notice is expected.
    db = sqlite::open(scratch.connectString(), "scott/tiger");
    sqlite::SqlArea::setNoticeHandler(nullptr);
    // Said once, in Japanese, with the system's own words.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("SQL実行履歴"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("Not a directory"), std::string::npos) << notices[0];
}

} // namespace
