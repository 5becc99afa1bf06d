// The Oracle engine against the test double of the client library, loaded
// through the engine's own loading path.
#include "OciEngine.h"
#include "Cp932.h"
#include "EngineChoice.h"
#include "Environment.h"
#include "OciDouble.h"
#include "OciLibrary.h"
#include "OracleClient.h"
#include "TextEncodingUtf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tarnwick::oracle;
namespace dbl = ocidouble;
using dbl::Cell;
using dbl::Column;
using dbl::Reply;
using namespace tarnwick::oracle::oci;

namespace {

// Drives the Oracle engine against the test double of the client library, which SetUp selects by
// pointing LibraryVariable at it and resetting before each test. Each test gives the double a
// Reply for exact statement texts with dbl::script. It then opens a connection through oci::open
// or openEngine and works it through the connection and result interfaces. Finally it checks what
// the double recorded in its log: events, binds, fetch sizes, breaks and the count of live
// handles. The OciLibraryMissing tests do not use the fixture, set and unset the environment
// themselves, and so see the engine's real library search.
class OciEngine : public ::testing::Test {
protected:
    // The variable is set before any connection opens, because the engine looks for its client
    // library when it opens a connection. The reset clears the scripts and log left by the
    // previous test.
    void SetUp() override {
        tarnwick::platform::setEnvironmentVariable(LibraryVariable, TARNWICK_OCI_DOUBLE);
        dbl::reset();
    }
    // The double is deselected here so that later tests in the same program, such as the
    // missing-library ones, start without it.
    void TearDown() override { tarnwick::platform::unsetEnvironmentVariable(LibraryVariable); }

    // The logon string is split at its first slash into user and password. A lone "/" requests
    // external authentication.
    static std::unique_ptr<EngineConnection> connect(const std::string& logon = "scott/tiger") {
        return oci::open("dbhost:1521/ORCLPDB1", logon);
    }

    // Copies the events so that callers hold a snapshot and can compare counts taken at different
    // moments.
    static std::vector<std::string> executed() {
        std::vector<std::string> out;
        for (const std::string& e : dbl::log().events)
            out.push_back(e);
        return out;
    }
    // The events after the first `skip`.
    static std::vector<std::string> executedSince(size_t skip) {
        // The skip must not exceed the number of events logged so far, or the iterator goes past
        // the end.
        const std::vector<std::string> all = executed();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(skip), all.end());
    }
};

bool contains(const std::vector<std::string>& v, const std::string& item) {
    return std::find(v.begin(), v.end(), item) != v.end();
}

// Five columns, one of each kind the engine maps, with a NULL cell in each of the last two rows.
// ID and PAY differ only in their last two numbers, and the query test expects ID as LongInteger
// and PAY as Double. NAME is fixed width with trailing blanks, and those blanks are expected to be
// trimmed.
Reply employees() {
    Reply r;
    r.columns = {{"ID", SQLT_NUM, 22, 6, 0},
                 {"NAME", SQLT_AFC, 10},
                 {"PAY", SQLT_NUM, 22, 8, 2},
                 {"HIRED", SQLT_DAT, 7},
                 {"PHOTO", SQLT_BIN, 4}};
    r.rows = {
        {"1", "Suzuki    ", "1234.5", "2001-04-01 09:30:00", std::string("\x01\x02", 2)},
        {"2", "鈴木      ", Cell{}, "1999-12-31 00:00:00", Cell{}},
        {"-3", Cell{}, "-0.25", Cell{}, "AB"},
    };
    return r;
}

TEST_F(OciEngine, LogsOnWithTheJapaneseCharsetInThreadedMode) {
    // The password holds a second slash to show that only the first one separates the user from
    // the password.
    auto connection = connect("scott/ti/ger");
    const dbl::Log log = dbl::log();
    EXPECT_EQ(log.connectString, "dbhost:1521/ORCLPDB1");
    EXPECT_EQ(log.user, "scott");
    EXPECT_EQ(log.password, "ti/ger") << "split at the first slash";
    EXPECT_EQ(log.credentials, OCI_CRED_RDBMS);
    EXPECT_EQ(log.charset, dbl::Ja16SjisTildeId);
    // Only the OCI_THREADED bit is checked, so other mode bits may also be set.
    EXPECT_EQ(log.envMode & OCI_THREADED, OCI_THREADED);
}

TEST_F(OciEngine, SlashAloneUsesExternalAuthentication) {
    auto connection = connect("/");
    EXPECT_EQ(dbl::log().credentials, OCI_CRED_EXT);
    EXPECT_EQ(dbl::log().user, "");
}

// The first failure checks that the exception carries the server's text alone. The second failure
// checks that handles are freed after a different kind of refusal. Finally the live handle count
// must be zero after both failures.
TEST_F(OciEngine, RefusedLogonShowsTheServerTextNeverThePassword) {
    dbl::failLogon({1017, "ORA-01017: invalid username/password; logon denied"});
    try {
        connect("scott/Secret99");
        FAIL() << "logon succeeded";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ORA-01017: invalid username/password; logon denied");
    }
    dbl::failLogon({12154, "ORA-12154: TNS:could not resolve the connect identifier specified"});
    EXPECT_THROW(connect(), DatabaseError);
    EXPECT_EQ(dbl::log().liveHandles, 0) << "a failed logon frees its handles";
}

// The result and the connection go out of scope at the closing brace, the result first. The
// uncommitted UPDATE must then be rolled back before the session ends and the server detaches.
TEST_F(OciEngine, ClosingRollsBackEndsTheSessionAndFreesEveryHandle) {
    dbl::script("SELECT * FROM EMP", employees());
    {
        auto connection = connect();
        auto result = connection->openQuery("SELECT * FROM EMP", {});
        connection->execute("UPDATE EMP SET PAY = 0", {});
    }
    const auto events = executed();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{"rollback", "end", "detach"}));
    EXPECT_EQ(dbl::log().liveHandles, 0);
}

// Reading walks the rows with eof and moveNext and copies each CellView's bytes into a Value. A
// default Value stands for NULL in the expected rows.
TEST_F(OciEngine, QueryDescribesTypesAndDeliversValuesAsTheInterfaceDefines) {
    dbl::script("SELECT * FROM EMP", employees());
    auto connection = connect();
    auto result = connection->openQuery("SELECT * FROM EMP", {});
    ASSERT_EQ(result->fieldCount(), 5);
    const int types[] = {typecode::LongInteger, typecode::Text, typecode::Double, typecode::Date,
                         typecode::LongBinary};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(result->fieldType(i), types[i]) << result->fieldName(i);
    EXPECT_EQ(result->fieldName(3), "HIRED");

    std::vector<std::vector<Value>> rows;
    std::vector<CellView> cells;
    for (; !result->eof(); result->moveNext()) {
        result->readRow(cells);
        std::vector<Value> row;
        for (const CellView& c : cells)
            row.push_back({c.kind, std::string(c.bytes)});
        rows.push_back(row);
    }
    using K = ValueKind;
    const std::vector<std::vector<Value>> expected = {
        {{K::Number, "1"},
         {K::Text, "Suzuki"},
         {K::Number, "1234.5"},
         {K::Date, "2001-04-01 09:30:00"},
         {K::Binary, std::string("\x01\x02", 2)}},
        {{K::Number, "2"}, {K::Text, "\x97\xE9\x96\xD8"}, {}, {K::Date, "1999-12-31 00:00:00"}, {}},
        {{K::Number, "-3"}, {}, {K::Number, "-0.25"}, {}, {K::Binary, "AB"}},
    };
    EXPECT_EQ(rows, expected);
    // After the loop the cursor stands past the last row, so reading any column throws instead of
    // returning stale data.
    EXPECT_THROW(result->value(0), DatabaseError) << "past the last row";
}

// A column two characters wide gets a 4-byte buffer. "ab鈴木" is 6 bytes, so it is cut to "ab" plus
// the 2-byte 鈴. "abc鈴" is 5 bytes, so it is cut to "abc" plus the first byte of 鈴, and that half
// character is dropped. "ok" fits whole.
TEST_F(OciEngine, CutValuesEndOnAWholeCharacter) {
    Reply r;
    r.columns = {{"NOTE", SQLT_CHR, 2}};      // defined 4 bytes wide
    r.rows = {{"ab鈴木"}, {"abc鈴"}, {"ok"}}; // 6 and 5 bytes in Shift-JIS
    dbl::script("SELECT NOTE FROM T", r);
    auto connection = connect();
    auto result = connection->openQuery("SELECT NOTE FROM T", {});
    EXPECT_EQ(result->value(0).bytes, "ab\x97\xE9");
    result->moveNext();
    EXPECT_EQ(result->value(0).bytes, "abc") << "a lone first byte is dropped";
    result->moveNext();
    EXPECT_EQ(result->value(0).bytes, "ok");
}

// Only seven distinct rows are given. rowTotal makes the double report the requested total, and
// row k carries the value k % 7, which the record count test relies on.
Reply numbered(std::int64_t rows) {
    Reply r;
    r.columns = {{"N", SQLT_NUM, 22, 10, 0}, {"S", SQLT_CHR, 20}};
    for (int i = 0; i < 7; ++i)
        r.rows.push_back({std::to_string(i), "row " + std::to_string(i)});
    r.rowTotal = rows;
    return r;
}

// Every column type must be defined at fetch, since one undefined column fails the whole SELECT *.
// Timestamps of all three kinds come back as Date with the fraction and zone dropped. Intervals
// and ROWIDs come back as Text, binary floats as Double, a BFILE as an Object shown as "#BFILE#",
// and a BLOB as LongBinary.
TEST_F(OciEngine, EveryColumnTypeIsDefinedSoSelectStarRuns) {
    Reply r;
    r.columns = {{"TS", SQLT_TIMESTAMP, 11},
                 {"TSTZ", SQLT_TIMESTAMP_TZ, 13},
                 {"TSLTZ", SQLT_TIMESTAMP_LTZ, 11},
                 {"YM", SQLT_INTERVAL_YM, 5},
                 {"DS", SQLT_INTERVAL_DS, 11},
                 {"RID", SQLT_RDD, 10},
                 {"F", SQLT_IBFLOAT, 4},
                 {"D", SQLT_IBDOUBLE, 8},
                 {"DOC", SQLT_BFILE, 530},
                 {"BIN", SQLT_BLOB, 4000}};
    r.rows = {{"2026-12-17 09:30:15.123456", "2026-12-17 09:30:15.000000 +09:00",
               "2026-12-17 23:59:59.999999", "+02-03", "+01 02:03:04.000000", "AAAR3sAAEAAAACXAAA",
               "0.1", "0.1", "bfile", std::string("\x00\xFF", 2)},
              {Cell{}, Cell{}, Cell{}, Cell{}, Cell{}, "AAAR3sAAEAAAACXAAB", "-1.5E+20", Cell{},
               Cell{}, Cell{}}};
    dbl::script("SELECT * FROM ALLTYPES", r);
    auto connection = connect();
    auto result = connection->openQuery("SELECT * FROM ALLTYPES", {});
    using K = ValueKind;
    const std::vector<std::pair<int, Value>> first = {
        {typecode::Date, {K::Date, "2026-12-17 09:30:15"}},
        {typecode::Date, {K::Date, "2026-12-17 09:30:15"}},
        {typecode::Date, {K::Date, "2026-12-17 23:59:59"}},
        {typecode::Text, {K::Text, "+02-03"}},
        {typecode::Text, {K::Text, "+01 02:03:04.000000"}},
        {typecode::Text, {K::Text, "AAAR3sAAEAAAACXAAA"}},
        {typecode::Double, {K::Number, "0.1"}},
        {typecode::Double, {K::Number, "0.1"}},
        {typecode::Object, {K::Text, "#BFILE#"}},
        {typecode::LongBinary, {K::Binary, std::string("\x00\xFF", 2)}},
    };
    for (int i = 0; i < result->fieldCount(); ++i) {
        EXPECT_EQ(result->fieldType(i), first[i].first) << result->fieldName(i);
        EXPECT_EQ(result->value(i), first[i].second) << result->fieldName(i);
    }
    // The second row mixes NULLs with values, which shows that NULL indicators are kept per row
    // and per column.
    result->moveNext();
    EXPECT_EQ(result->value(5).bytes, "AAAR3sAAEAAAACXAAB");
    EXPECT_EQ(result->value(6).bytes, "-1.5E+20");
    for (int i : {0, 3, 7, 8})
        EXPECT_TRUE(result->value(i).isNull()) << result->fieldName(i);
    // The result is released before the connection, so the check covers the per-row locators as
    // well as the session handles.
    result.reset();
    connection.reset();
    EXPECT_EQ(dbl::log().liveHandles, 0) << "the BFILE locators are freed";
}

// Objects, collections, XMLType and REFs cannot be defined as text (the
// server refuses with ORA-00932) nor left undefined (ORA-24374): the query
// runs again with each such column's type name in its place.
TEST_F(OciEngine, ObjectColumnsShowTheirTypeName) {
    // DOC is an object type and MGR is a REF. Both carry their type name, which the engine must
    // write into the query it runs in place of this one.
    Reply objects;
    objects.columns = {{"ID", SQLT_NUM, 22, 10, 0},
                       {"DOC", SQLT_NTY, 0, 0, 0, "XMLTYPE"},
                       {"MGR", SQLT_REF, 0, 0, 0, "EMP_T"}};
    objects.rows = {{"1", "<a/>", "ref"}, {"2", Cell{}, Cell{}}};
    dbl::script("SELECT * FROM DOCS", objects);
    // What the server answers to the query over it.
    Reply marked;
    marked.columns = {{"ID", SQLT_NUM, 22, 10, 0}, {"DOC", SQLT_CHR, 9}, {"MGR", SQLT_CHR, 11}};
    marked.rows = {{"1", "#XMLTYPE#", "#REF EMP_T#"}, {"2", Cell{}, Cell{}}};
    // The original text becomes a subquery, and each object column is replaced by NVL2 over
    // itself. A NULL object then stays NULL, and any other value becomes the marker: "#TYPE#" for
    // an object, or "#REF TYPE#" for a REF. Other columns pass through by their quoted names.
    dbl::script("SELECT \"ID\", NVL2(\"DOC\", '#XMLTYPE#', NULL) \"DOC\", NVL2(\"MGR\", "
                "'#REF EMP_T#', NULL) \"MGR\" FROM (SELECT * FROM DOCS)",
                marked);
    // Two columns both named DOC cannot be picked out by name in the wrapping query. Here the open
    // is expected to fail with an error text set.
    Reply twice = objects;
    twice.columns[2].name = "DOC";
    dbl::script("SELECT * FROM DOCS D, DOCS E", twice);
    auto connection = connect();

    auto result = connection->openQuery("SELECT * FROM DOCS", {});
    EXPECT_EQ(result->fieldName(1), "DOC");
    EXPECT_EQ(result->value(1).bytes, "#XMLTYPE#");
    EXPECT_EQ(result->value(2).bytes, "#REF EMP_T#");
    result->moveNext();
    EXPECT_TRUE(result->value(1).isNull());
    // The record count of the rewritten query is two. NULLs in the object column do not drop the
    // row.
    EXPECT_EQ(result->recordCount(), 2);
    EXPECT_THROW(connection->openQuery("SELECT * FROM DOCS D, DOCS E", {}), DatabaseError);
    EXPECT_NE(connection->lastErrorText(), "");
}

// 5,000,000,123 is above 2^32, so a 32-bit row count would wrap to 705,032,827. The test expects
// the full 64-bit figure.
TEST_F(OciEngine, RowCountsBeyondFourGigaRowsAreExact) {
    Reply update;
    update.rowCount = 5'000'000'123ull;
    dbl::script("UPDATE HUGE SET A = 1", update);
    auto connection = connect();
    EXPECT_EQ(connection->execute("UPDATE HUGE SET A = 1", {}), 5'000'000'123ll);
}

// Only :1 and :10 are placeholders. ':2' sits inside a string literal and :3 inside a "--"
// comment. :10 takes the tenth value, "j", and the other eight values are never bound.
TEST_F(OciEngine, OnlyThePlaceholdersTheStatementHoldsAreBound) {
    const std::string text = "SELECT N, S FROM T WHERE N = :1 OR S = ':2' OR N = :10 -- :3";
    dbl::script(text, numbered(1));
    auto connection = connect();
    const BoundValues values = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    EXPECT_EQ(connection->openQuery(text, values)->recordCount(), 1);
    EXPECT_EQ(dbl::log().binds.back(), (std::vector<std::string>{":1=a", ":10=j"}));
}

// The FOR UPDATE query is set to block on execute and to take a lock. Checking it must therefore
// only parse and describe: the log must show two describes, no executions and no locks. DELETE is
// not a query, so it is refused before anything is sent.
TEST_F(OciEngine, TheCheckOfAQueryParsesAndDescribesWithoutRunningIt) {
    Reply locking = numbered(5);
    locking.locks = {"T:1"};
    locking.blockExecute = true; // would wait for ever if it ran
    dbl::script("SELECT N, S FROM T FOR UPDATE", locking);
    Reply bad;
    bad.errors = {{904, "ORA-00904: \"NX\": invalid identifier"}};
    bad.parseOffset = 7;
    dbl::script("SELECT NX FROM T", bad);
    auto connection = connect();
    const size_t before = executed().size();

    connection->checkQuery("SELECT N, S FROM T FOR UPDATE", {});
    EXPECT_THROW(connection->checkQuery("SELECT NX FROM T", {}), DatabaseError);
    EXPECT_EQ(connection->lastErrorText(), "ORA-00904: \"NX\": invalid identifier");
    // The position is the server's parse offset, taken from the error and kept on the connection.
    EXPECT_EQ(connection->lastErrorPos(), 7);
    EXPECT_THROW(connection->checkQuery("DELETE FROM T", {}), DatabaseError);
    const std::vector<std::string> expected = {"describe:SELECT N, S FROM T FOR UPDATE",
                                               "describe:SELECT NX FROM T"};
    EXPECT_EQ(executedSince(before), expected);
    EXPECT_EQ(dbl::log().locked, std::vector<std::string>{});
}

// 2345 rows arrive in exactly three fetch calls, each asking for at least 500 rows, with a
// prefetch of at least 500 as well.
TEST_F(OciEngine, FetchesInArraysWithPrefetch) {
    dbl::script("SELECT N, S FROM BIG", numbered(2345));
    auto connection = connect();
    auto result = connection->openQuery("SELECT N, S FROM BIG", {});
    std::int64_t rows = 0;
    for (; !result->eof(); result->moveNext())
        ++rows;
    EXPECT_EQ(rows, 2345);
    const dbl::Log log = dbl::log();
    EXPECT_GE(log.prefetchRows, 500u);
    EXPECT_EQ(log.fetchRows.size(), 3u);
    for (ub4 asked : log.fetchRows)
        EXPECT_GE(asked, 500u);
}

// The count reads to the end but keeps the fetched rows. After three moves, the following reads
// resume at row 3 and return the remaining 2342 rows, with values (3 + k) % 7, without another
// fetch call.
TEST_F(OciEngine, RecordCountKeepsTheRowsItFetched) {
    dbl::script("SELECT N, S FROM BIG", numbered(2345));
    auto connection = connect();
    auto result = connection->openQuery("SELECT N, S FROM BIG", {});
    for (int i = 0; i < 3; ++i)
        result->moveNext();
    EXPECT_EQ(result->recordCount(), 2345);
    const size_t callsAfterCount = dbl::log().fetchRows.size();
    EXPECT_EQ(result->recordCount(), 2345) << "a second count costs nothing";
    std::int64_t rest = 0;
    for (; !result->eof(); result->moveNext()) {
        EXPECT_EQ(result->value(0).bytes, std::to_string((3 + rest) % 7));
        ++rest;
    }
    EXPECT_EQ(rest, 2342) << "reading goes on from the current row";
    EXPECT_EQ(dbl::log().fetchRows.size(), callsAfterCount) << "nothing is read twice";
}

// With no rows, eof is true straight after the open. The two described columns are still reported.
TEST_F(OciEngine, EmptyResultIsAtItsEndAtOnce) {
    Reply r = numbered(0);
    dbl::script("SELECT N, S FROM NONE", r);
    auto connection = connect();
    auto result = connection->openQuery("SELECT N, S FROM NONE", {});
    EXPECT_TRUE(result->eof());
    EXPECT_EQ(result->recordCount(), 0);
    EXPECT_EQ(result->fieldCount(), 2);
}

// An empty bound value goes as NULL. :2 appears twice but is bound once.
TEST_F(OciEngine, StatementsReportRowCountsAndBindByPosition) {
    Reply update;
    update.rowCount = 17;
    dbl::script("UPDATE T SET A = :1 WHERE B = :2 OR C = :2", update);
    auto connection = connect();
    EXPECT_EQ(connection->execute("UPDATE T SET A = :1 WHERE B = :2 OR C = :2", {"x'y", ""}), 17);
    EXPECT_EQ(dbl::log().binds.back(), (std::vector<std::string>{":1=x'y", ":2=NULL"}));
    connection->begin();
    connection->commit();
    connection->rollback();
    const auto events = executed();
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"commit", "rollback"}));
}

// The parse offset of 14 is the length of "SELECT * FROM ", so it points at the missing table's
// name. The PL/SQL reply has two error records, and their texts are joined with newlines into one
// error text.
TEST_F(OciEngine, ServerErrorsKeepEveryLineAndTheParseOffset) {
    Reply bad;
    bad.errors = {{942, "ORA-00942: table or view does not exist"}};
    bad.parseOffset = 14;
    dbl::script("SELECT * FROM DUALX", bad);
    Reply plsql;
    plsql.errors = {{6550, "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'XNULL' must be "
                           "declared\nORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
                    {6512, "ORA-06512: at line 1"}};
    dbl::script("BEGIN XNULL; END;", plsql);
    auto connection = connect();

    EXPECT_THROW(connection->openQuery("SELECT * FROM DUALX", {}), DatabaseError);
    EXPECT_EQ(connection->lastErrorText(), "ORA-00942: table or view does not exist");
    EXPECT_EQ(connection->lastErrorPos(), 14);
    // resetError clears both the text and the position, to "" and 0.
    connection->resetError();
    EXPECT_EQ(connection->lastErrorText(), "");
    EXPECT_EQ(connection->lastErrorPos(), 0);

    try {
        connection->execute("BEGIN XNULL; END;", {});
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // The exception's message and the connection's last error text are the same string.
        EXPECT_EQ(std::string(e.what()), connection->lastErrorText());
    }
    EXPECT_EQ(connection->lastErrorText(),
              "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'XNULL' must be declared\n"
              "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored\nORA-06512: at line 1");
}

// The fetch that fails comes partway through the count. The error must then reach the connection's
// error text, not only the exception.
TEST_F(OciEngine, AFetchThatFailsMidwaySetsTheError) {
    Reply r = numbered(3000);
    r.failFetchAfter = 1200;
    dbl::script("SELECT N, S FROM BAD", r);
    auto connection = connect();
    auto result = connection->openQuery("SELECT N, S FROM BAD", {});
    EXPECT_THROW(result->recordCount(), DatabaseError);
    EXPECT_EQ(connection->lastErrorText(), "ORA-01722: invalid number");
}

// openQuery refuses a non-query before sending it, and it still sets an error text.
TEST_F(OciEngine, OnlyAQueryOpensReadOnly) {
    auto connection = connect();
    EXPECT_THROW(connection->openQuery("DELETE FROM T", {}), DatabaseError);
    EXPECT_FALSE(contains(executed(), "execute:DELETE FROM T")) << "never sent";
    EXPECT_NE(connection->lastErrorText(), "");
}

// The answer comes from the statement text alone, with no round trip. DDL, GRANT and COMMIT cannot
// be rolled back. Leading blanks and lower case are accepted. DML, MERGE, PL/SQL blocks and
// queries can be rolled back.
TEST_F(OciEngine, TrialRunsKnowWhatCannotBeRolledBackWithoutRunningIt) {
    auto connection = connect();
    const size_t before = executed().size();
    struct Case {
        const char* text;
        bool cannot;
    } cases[] = {
        {"CREATE TABLE T (A NUMBER)", true},
        {"  drop table t", true},
        {"ALTER TABLE T ADD B NUMBER", true},
        {"TRUNCATE TABLE T", true},
        {"GRANT SELECT ON T TO U", true},
        {"COMMIT", true},
        {"SELECT * FROM T", false},
        {"UPDATE T SET A = 1", false},
        {"INSERT INTO T VALUES (1)", false},
        {"BEGIN NULL; END;", false},
        {"MERGE INTO T USING U ON (1=1) WHEN MATCHED THEN UPDATE SET A=1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connection->cannotRollBack(c.text), c.cannot) << c.text;
    EXPECT_EQ(executed().size(), before) << "nothing sent";
}

// A FOR UPDATE query runs inside its own savepoint, and releasing the result rolls back to that
// savepoint, which frees its row locks. A plain query gets no savepoint.
TEST_F(OciEngine, ForUpdateLocksAreReleasedWithTheResult) {
    Reply r = numbered(3);
    dbl::script("SELECT N, S FROM T FOR UPDATE", r);
    auto connection = connect();
    const size_t before = executed().size();
    connection->openQuery("SELECT N, S FROM T FOR UPDATE", {}).reset();
    connection->openQuery("SELECT N, S FROM T", {}).reset();
    const std::vector<std::string> expected = {
        "execute:SAVEPOINT TARNWICK_FU_1", "execute:SELECT N, S FROM T FOR UPDATE",
        "execute:ROLLBACK TO SAVEPOINT TARNWICK_FU_1", "execute:SELECT N, S FROM T"};
    EXPECT_EQ(executedSince(before), expected);
}

// With the Japanese set refused, the session uses AL32UTF8. The engine converts CP932 statements
// to UTF-8 on the way out, and names, values and error texts back to CP932 on the way in.
TEST_F(OciEngine, WithoutTheJapaneseCharsetTextGoesAsUtf8) {
    dbl::offerJapaneseCharset(false);
    const std::string utf8Statement = "SELECT \xE5\x90\x8D FROM T"; // 名
    Reply r;
    r.columns = {{"\xE5\x90\x8D", SQLT_CHR, 10}};
    r.rows = {{"\xE9\x88\xB4\xE6\x9C\xA8  "}}; // 鈴木
    dbl::script(utf8Statement, r);
    Reply bad;
    bad.errors = {{904, "ORA-00904: \"\xE5\x90\x8D\xE5\x89\x8D\": invalid identifier"}};
    bad.parseOffset = 10; // after "SELECT " and 名 (3 bytes)
    dbl::script("SELECT \xE5\x90\x8D\xE5\x89\x8D FROM T", bad);

    auto connection = connect();
    EXPECT_EQ(dbl::log().charset, AL32UTF8_ID);
    auto result = connection->openQuery("SELECT \x96\xBC FROM T", {});
    EXPECT_EQ(result->fieldName(0), "\x96\xBC");
    EXPECT_EQ(result->value(0).bytes, "\x97\xE9\x96\xD8");
    EXPECT_THROW(connection->openQuery("SELECT \x96\xBC\x91\x4F FROM T", {}), DatabaseError);
    EXPECT_EQ(connection->lastErrorText(), "ORA-00904: \"\x96\xBC\x91\x4F\": invalid identifier");
    // The server's offset of 10 counts a 3-byte 名 in UTF-8. Counted in the 2-byte CP932 text the
    // caller sent, the same point is 7 + 2 = 9.
    EXPECT_EQ(connection->lastErrorPos(), 9) << "offset into the CP932 text";
}

// The session's set is the client character set: text goes as it stands,
// and comes back as far as the set holds it (the rest as '?', converted by
// the client); positions count bytes of the text as sent.
TEST_F(OciEngine, ClientCharsetFollowsTheSessionsSet) {
    using K = tarnwick::TextEncoding::Kind;
    struct Case {
        K kind;
        ub2 charset;
        std::string value; // 鈴木𠮷😀é한 as the session reads it
        int errorPos;      // of 名前X in "SELECT 名, 名前X FROM T"
    };
    // The error position of 名前X counts bytes of "SELECT 名, " in each set. In UTF-8 that is 7 + 3 +
    // 2 = 12. In Shift-JIS and EUC-JP 名 takes 2 bytes, so it is 11.
    const Case cases[] = {
        {K::ShiftJis, dbl::Ja16SjisTildeId, "\x97\xE9\x96\xD8????", 11},
        {K::Utf8, AL32UTF8_ID, "鈴木𠮷😀é한", 12},
        {K::EucJp, dbl::Ja16EucTildeId, "\xCE\xEB\xCC\xDA??\x8F\xAB\xB1?", 11},
    };
    for (const Case& c : cases) {
        const tarnwick::TextEncoding set(c.kind);
        SCOPED_TRACE(std::string(set.name()));
        // The double is reset on each pass, since SetUp runs only once for the whole loop.
        dbl::reset();
        Reply r;
        r.columns = {{"名", SQLT_CHR, 40}};
        r.rows = {{"鈴木𠮷😀é한"}};
        dbl::script("SELECT 名 FROM T WHERE 名 = :1", r);
        Reply bad;
        bad.errors = {{904, "ORA-00904: \"名前X\": invalid identifier"}};
        bad.parseOffset = 12; // bytes of "SELECT 名, " in the server's UTF-8
        dbl::script("SELECT 名, 名前X FROM T", bad);

        auto connection = oci::open("dbhost:1521/ORCLPDB1", "scott/tiger", set);
        EXPECT_EQ(dbl::log().charset, c.charset);
        auto result = connection->openQuery(set.encode(u"SELECT 名 FROM T WHERE 名 = :1"),
                                            {set.encode(u"鈴木𠮷")});
        EXPECT_EQ(result->fieldName(0), set.encode(u"名"));
        EXPECT_EQ(result->value(0).bytes, c.value);
        // The bound value reached the server as the client could send it.
        EXPECT_EQ(dbl::log().binds.back(),
                  std::vector<std::string>{":1=" + tarnwick::toUtf8(set, set.encode(u"鈴木𠮷"))});
        const std::string failing = set.encode(u"SELECT 名, 名前X FROM T");
        EXPECT_THROW(connection->openQuery(failing, {}), DatabaseError);
        EXPECT_EQ(connection->lastErrorText(),
                  set.encode(u"ORA-00904: \"名前X\": invalid identifier"));
        EXPECT_EQ(connection->lastErrorPos(), c.errorPos);
        // The position is checked by cutting the sent statement there: the rest must begin exactly
        // at the unknown identifier.
        EXPECT_EQ(failing.substr(static_cast<size_t>(c.errorPos)), set.encode(u"名前X FROM T"));
    }
}

// A client without the Japanese sets: an EUC-JP session speaks AL32UTF8 and
// the engine converts, positions included.
TEST_F(OciEngine, EucJpSessionWithoutTheJapaneseSetsGoesThroughUtf8) {
    // Here the engine, not the client, converts between EUC-JP and AL32UTF8. The offset of 7 stays
    // 7 because only ASCII comes before the identifier.
    dbl::offerJapaneseCharset(false);
    const tarnwick::TextEncoding euc(tarnwick::TextEncoding::Kind::EucJp);
    Reply r;
    r.columns = {{"名", SQLT_CHR, 10}};
    r.rows = {{"鈴木é😀"}};
    dbl::script("SELECT 名 FROM T", r);
    Reply bad;
    bad.errors = {{904, "ORA-00904: \"名前\": invalid identifier"}};
    bad.parseOffset = 7;
    dbl::script("SELECT 名前 FROM T", bad);
    auto connection = oci::open("dbhost:1521/ORCLPDB1", "scott/tiger", euc);
    EXPECT_EQ(dbl::log().charset, AL32UTF8_ID);
    auto result = connection->openQuery(euc.encode(u"SELECT 名 FROM T"), {});
    EXPECT_EQ(result->fieldName(0), euc.encode(u"名"));
    EXPECT_EQ(result->value(0).bytes, "\xCE\xEB\xCC\xDA\x8F\xAB\xB1?");
    EXPECT_THROW(connection->openQuery(euc.encode(u"SELECT 名前 FROM T"), {}), DatabaseError);
    EXPECT_EQ(connection->lastErrorText(), euc.encode(u"ORA-00904: \"名前\": invalid identifier"));
    EXPECT_EQ(connection->lastErrorPos(), 7);
}

// In UTF-8 a byte of a character may look like a Shift-JIS lead byte (Ł is
// C5 81): the scans must not take the quote after it into the character.
TEST_F(OciEngine, Utf8StatementsAreScannedByteByByte) {
    Reply r;
    r.columns = {{"A", SQLT_CHR, 10}};
    r.rows = {{"x"}};
    dbl::script("SELECT 'Ł' A FROM T WHERE B = :1", r);
    dbl::script("SELECT 'Ł' A FROM T FOR UPDATE", r);
    auto connection =
        oci::open("dbhost:1521/ORCLPDB1", "scott/tiger", tarnwick::TextEncoding::utf8());
    // The bind log shows that :1 was found after the quoted literal.
    connection->openQuery("SELECT 'Ł' A FROM T WHERE B = :1", {"v"}).reset();
    EXPECT_EQ(dbl::log().binds.back(), std::vector<std::string>{":1=v"});
    const size_t before = executed().size();
    connection->openQuery("SELECT 'Ł' A FROM T FOR UPDATE", {}).reset();
    // The savepoint shows that FOR UPDATE was still recognised after the literal.
    EXPECT_EQ(executedSince(before).front(), "execute:SAVEPOINT TARNWICK_FU_1");
}

// The double blocks inside execute. Another thread waits until the double is blocked, for up to
// 10000, and then calls interrupt. The open must then fail with InterruptedError well within five
// seconds, after exactly one break and no misuse. A failed ASSERT inside the thread only returns
// from the lambda.
TEST_F(OciEngine, InterruptBreaksALongExecuteFromAnotherThread) {
    Reply slow = numbered(10);
    slow.blockExecute = true;
    dbl::script("SELECT N, S FROM SLOW", slow);
    auto connection = connect();
    std::thread stopper([&] {
        ASSERT_TRUE(dbl::waitUntilBlocked(10000));
        connection->interrupt();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(connection->openQuery("SELECT N, S FROM SLOW", {}), InterruptedError);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(dbl::log().breaks, 1);
    EXPECT_EQ(dbl::log().misuse, std::vector<std::string>{}) << "no OCIReset in blocking mode";
    EXPECT_EQ(connection->lastErrorText(), "ORA-01013: user requested cancel of current operation")
        << "a cancelled call is reported with its text";
    // The session goes on once the stop is over.
    connection->clearInterrupt();
    dbl::script("SELECT N, S FROM T", numbered(2));
    EXPECT_EQ(connection->openQuery("SELECT N, S FROM T", {})->recordCount(), 2);
}

// The third fetch call blocks. The count, which spans many fetches, must stop with
// InterruptedError when the interrupt arrives between or during them.
TEST_F(OciEngine, InterruptBreaksACountBetweenFetches) {
    Reply slow = numbered(5000);
    slow.blockFetchCall = 3;
    dbl::script("SELECT N, S FROM SLOW", slow);
    auto connection = connect();
    auto result = connection->openQuery("SELECT N, S FROM SLOW", {});
    std::thread stopper([&] {
        ASSERT_TRUE(dbl::waitUntilBlocked(10000));
        connection->interrupt();
    });
    EXPECT_THROW(result->recordCount(), InterruptedError);
    stopper.join();
    connection->clearInterrupt();
}

// Two interrupts while no call is running must send no break at all. Otherwise a pending break
// could cancel the next query.
TEST_F(OciEngine, InterruptWhileIdleSendsNoBreakThatWouldCancelTheNextCall) {
    dbl::script("SELECT N, S FROM T", numbered(2));
    auto connection = connect();
    connection->interrupt();
    connection->interrupt();
    connection->clearInterrupt();
    EXPECT_EQ(connection->openQuery("SELECT N, S FROM T", {})->recordCount(), 2);
    EXPECT_EQ(dbl::log().breaks, 0);
}

// A TNS alias, not a host-and-port string, is still routed by openEngine to this engine.
TEST_F(OciEngine, EngineChoiceSendsOtherConnectStringsHere) {
    auto connection = openEngine("SALES_TNS", "scott/tiger");
    EXPECT_EQ(dbl::log().connectString, "SALES_TNS");
}

// With no library variable and ORACLE_HOME pointing nowhere, the logon must fail. Its message
// starts with the advice in CP932, names the client packages and character sets, and lists every
// name tried, each with the loader's reason. It must not leak the password.
TEST(OciLibraryMissing, LogonSaysWhatWasTriedAndWhatToInstall) {
    using namespace tarnwick::platform;
    unsetEnvironmentVariable(LibraryVariable);
    setEnvironmentVariable("ORACLE_HOME", "/nonexistent/oracle");
    try {
        oci::open("dbhost:1521/ORCLPDB1", "scott/tiger");
        FAIL() << "a client library was found";
    } catch (const DatabaseError& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text.starts_with(tarnwick::cp932::encode(oracleClientAdvice()))) << text;
        for (const char* expected : {"Instant Client", "Basic Light", "JA16SJISTILDE", "AL32UTF8"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        // Each name tried, on a line of its own with the loader's reason.
        const std::vector<std::string> names = oracleClientNames("/nonexistent/oracle");
        // The test requires an even number of candidate names. The last one must lie under
        // ORACLE_HOME.
        ASSERT_EQ(names.size() % 2, 0u);
        EXPECT_EQ(names.back().find("/nonexistent/oracle"), 0u);
        for (const std::string& name : names) {
            const size_t at = text.find("\n  " + name + ": ");
            ASSERT_NE(at, std::string::npos) << name << "\n" << text;
            // The line's prefix takes name.size() + 5 bytes after the newline. The next newline
            // must come after at + name.size() + 6, so the reason holds at least two bytes, or it
            // runs to the end of the text.
            EXPECT_GT(text.find('\n', at + 1), at + name.size() + 6) << name << ": no reason";
        }
        EXPECT_EQ(text.find("tiger"), std::string::npos);
    }
    unsetEnvironmentVariable("ORACLE_HOME");
}

TEST(OciLibraryMissing, OnlyRegularFilesAreOpened) {
    // A FIFO would block the loader's open until a writer comes: for ever.
    using namespace tarnwick::platform;
    // A random suffix keeps the directories of separate runs apart.
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("tarnwick-oci-" + std::to_string(std::random_device()())))
                                .string();
    const std::string home = dir + "/home";
    const std::vector<std::string> names = oracleClientNames(home);
    // The last name under ORACLE_HOME, and a library named outright, are
    // folders.
    std::filesystem::create_directories(names.back());
    std::filesystem::create_directories(dir + "/folder.so");
    struct Case {
        std::string library;
        std::string refused;
    };
    // The first case names a folder outright through the variable. The second leaves the variable
    // unset so that the search under ORACLE_HOME reaches the last candidate, which is a folder.
    // Only the part after the temporary directory is matched.
    std::vector<Case> cases{{dir + "/folder.so", "folder.so: "},
                            {"", names.back().substr(dir.size()) + ": "}};
#if !defined(_WIN32) // Windows has no FIFO in the file system
    ASSERT_EQ(mkfifo((dir + "/fifo.so").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((home + "/lib/libclntsh.so").c_str(), 0600), 0);
    cases.push_back({dir + "/fifo.so", "fifo.so: "});
    cases.push_back({"", "/home/lib/libclntsh.so: "});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        if (!c.library.empty())
            setEnvironmentVariable(LibraryVariable, c.library);
        else
            unsetEnvironmentVariable(LibraryVariable);
        setEnvironmentVariable("ORACLE_HOME", home);
#if !defined(_WIN32)
        // If an open blocks on a FIFO, SIGALRM ends the program after 30 seconds. The alarm is
        // cancelled once the open returns.
        alarm(30); // a hang ends the test program instead of waiting for ever
#endif
        try {
            oci::open("dbhost:1521/ORCLPDB1", "scott/tiger");
            ADD_FAILURE() << "a client library was found";
        } catch (const DatabaseError& e) {
            const std::string text = e.what();
            size_t at = text.find(c.refused);
            ASSERT_NE(at, std::string::npos) << text;
            // The reason must start with the CP932 text for "regular file" directly after the
            // refused name.
            EXPECT_TRUE(text.substr(at + c.refused.size())
                            .starts_with(tarnwick::cp932::encode(u"通常のファイル")))
                << text;
        }
#if !defined(_WIN32)
        alarm(0);
#endif
    }
    unsetEnvironmentVariable(LibraryVariable);
    unsetEnvironmentVariable("ORACLE_HOME");
    // The temporary tree is removed once the environment is restored.
    std::filesystem::remove_all(dir);
}

} // namespace
