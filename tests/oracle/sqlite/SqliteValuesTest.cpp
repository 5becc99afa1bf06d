// Result sets on the SQLite engine: type codes, values, the Oracle functions,
// and RecordCount with reading going on from the first row.
#include "Environment.h"
#include "ScratchDatabase.h"
#include "SqliteConnection.h"
#include "SqliteEngine.h"
#include "SqliteResult.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace tarnwick::oracle;

namespace {

// Sets an environment variable while it lives, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        old_ = tarnwick::platform::environmentVariable(name);
        tarnwick::platform::setEnvironmentVariable(name, value);
    }
    ~ScopedEnv() {
        if (old_)
            tarnwick::platform::setEnvironmentVariable(name_, *old_);
        else
            tarnwick::platform::unsetEnvironmentVariable(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class SqliteValues : public ::testing::Test {
protected:
    void SetUp() override { db = sqlite::open(scratch.connectString(), "scott/tiger"); }

    Value one(const std::u16string& query) {
        auto result = db->openQuery(sjis(query), {});
        EXPECT_FALSE(result->eof());
        return result->value(0);
    }

    ScratchDatabase scratch;
    std::unique_ptr<EngineConnection> db;
};

Value text(std::string bytes) {
    return {ValueKind::Text, std::move(bytes)};
}
Value number(std::string bytes) {
    return {ValueKind::Number, std::move(bytes)};
}
Value date(std::string bytes) {
    return {ValueKind::Date, std::move(bytes)};
}

TEST_F(SqliteValues, TypeCodesAndValuesFollowTheDeclaredTypes) {
    scratch.exec("CREATE TABLE T(I INTEGER, N4 NUMBER(4), N72 NUMBER(7,2), N NUMBER, R REAL, "
                 "V VARCHAR2(10), C CHAR(5), L CLOB, D DATE, TS TIMESTAMP, B BLOB, RW RAW(4), "
                 "U);"
                 "INSERT INTO T VALUES(42, -7, 1.5, 1.5e20, 0.25, '日本語  ', 'ab   ', 'long', "
                 "'2024-03-05', '2024-03-05 14:07:09', X'00FF', X'41', 'x');"
                 "INSERT INTO T VALUES(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'not a "
                 "date', NULL, NULL, NULL, NULL);");
    auto result = db->openQuery("SELECT * FROM T", {});
    ASSERT_EQ(result->fieldCount(), 13);
    const int types[] = {4, 4, 7, 7, 7, 10, 10, 10, 8, 8, 11, 11, 10};
    const Value first[] = {number("42"),
                           number("-7"),
                           number("1.5"),
                           number("150000000000000000000"),
                           number(".25"),
                           text(sjis(u"日本語")),
                           text("ab"),
                           text("long"),
                           date("2024-03-05 00:00:00"),
                           date("2024-03-05 14:07:09"),
                           {ValueKind::Binary, std::string("\0\xFF", 2)},
                           {ValueKind::Binary, "A"},
                           text("x")};
    std::vector<CellView> cells;
    result->readRow(cells);
    for (int k = 0; k < 13; ++k) {
        SCOPED_TRACE(result->fieldName(k));
        EXPECT_EQ(result->fieldType(k), types[k]);
        EXPECT_EQ(result->value(k), first[k]);
        EXPECT_EQ(cells[static_cast<size_t>(k)].kind, first[k].kind);
        EXPECT_EQ(cells[static_cast<size_t>(k)].bytes, first[k].bytes);
    }
    EXPECT_EQ(result->fieldName(5), "V");
    result->moveNext();
    EXPECT_TRUE(result->value(0).isNull());
    EXPECT_EQ(result->value(8), text("not a date")); // a non-date in a DATE column stays text
    result->moveNext();
    EXPECT_TRUE(result->eof());
}

// Oracle's text form: no leading zero, no trailing zeros, positional up to
// 40 characters; a double's binary noise beyond 15 digits is not shown.
TEST_F(SqliteValues, NumbersReadAsOracleWritesThem) {
    struct Case {
        std::u16string literal;
        const char* text;
    };
    const Case cases[] = {
        {u"2500.0", "2500"},
        {u"-1.05", "-1.05"},
        {u"1234.5678", "1234.5678"},
        {u"1.23456", "1.23456"},
        {u"0.25", ".25"},
        {u"0.1 + 0.2", ".3"},
        {u"1e14", "100000000000000"},
        {u"1.5e20", "150000000000000000000"},
        {u"-2.5e-7", "-.00000025"},
        {u"1e45", "1E+45"},
        {u"-1.25e-50", "-1.25E-50"},
        {u"9007199254740993", "9007199254740993"},
        {u"-9223372036854775808", "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(one(u"SELECT " + c.literal + u" FROM DUAL"), number(c.text));
    }
}

TEST_F(SqliteValues, ExpressionColumnsAreTypedByTheirFirstValue) {
    auto result = db->openQuery("SELECT 1, 2.5, 'x', SYSDATE, X'00', NULL FROM DUAL", {});
    const int types[] = {4, 7, 10, 8, 11, 10};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(result->fieldType(k), types[k]) << k;
    EXPECT_EQ(result->value(3).kind, ValueKind::Date);
    EXPECT_EQ(result->value(3).bytes.size(), 19u);
    // Binary values in a text column make it long binary.
    scratch.exec("CREATE TABLE M(V VARCHAR2(10)); INSERT INTO M VALUES(X'0102');");
    EXPECT_EQ(db->openQuery("SELECT V FROM M", {})->fieldType(0), 11);
    // A character CP932 cannot hold comes back as '?'.
    EXPECT_EQ(one(u"SELECT 'a' || char(128512) || '漢' FROM DUAL"), text(sjis(u"a?漢")));
}

TEST_F(SqliteValues, OracleFunctionsAndDual) {
    struct Case {
        std::u16string expression;
        Value expected;
    };
    const Case cases[] = {
        {u"DUMMY", text("X")},
        {u"NVL(NULL, 'a')", text("a")},
        {u"NVL('b', 'a')", text("b")},
        {u"NVL2(NULL, 'x', 'y')", text("y")},
        {u"NVL2(0, 'x', 'y')", text("x")},
        {u"DECODE(2, 1, 'one', 2, 'two', 'other')", text("two")},
        {u"DECODE(3, 1, 'one', 2, 'two', 'other')", text("other")},
        {u"DECODE(3, 1, 'one')", Value{}},
        {u"DECODE(NULL, NULL, 'null', 'x')", text("null")},
        {u"DECODE('日', '日', '一致', 'x')", text(sjis(u"一致"))},
        {u"TO_CHAR(TO_DATE('2024/03/05 14:07:09', 'YYYY/MM/DD HH24:MI:SS'), "
         u"'YYYY-MM-DD/HH24:MI:SS')",
         text("2024-03-05/14:07:09")},
        {u"TO_CHAR(TO_DATE('05-03-2024', 'DD-MM-YYYY'), 'YYYYMMDD')", text("20240305")},
        {u"TO_CHAR('2024-12-31 23:59:00', 'YY/MM/DD HH:MI PM')", text("24/12/31 11:59 PM")},
        {u"TO_CHAR(12.5)", text("12.5")},
        {u"TO_DATE('2024-02-29', 'YYYY-MM-DD')", date("2024-02-29 00:00:00")},
        {u"TO_DATE(NULL, 'YYYY')", Value{}},
        {u"LENGTH(TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS'))", number("19")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sjis(c.expression)));
        EXPECT_EQ(one(u"SELECT " + c.expression + u" FROM DUAL"), c.expected);
    }
    EXPECT_EQ(one(u"SELECT COUNT(*) FROM DUAL"), number("1"));
    for (const char* bad : {"SELECT TO_DATE('2024-02-30', 'YYYY-MM-DD') FROM DUAL",
                            "SELECT TO_DATE('2024-01-01', 'YYYY-QQ') FROM DUAL",
                            "SELECT TO_DATE('2024/01', 'YYYY/MM/DD') FROM DUAL"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(db->openQuery(bad, {}), DatabaseError);
        EXPECT_FALSE(db->lastErrorText().empty());
    }
}

// Rows 1..n with a text that grows with n.
void fillRows(ScratchDatabase& scratch, int n) {
    scratch.exec("CREATE TABLE R(N INTEGER, S VARCHAR2(40));"
                 "WITH RECURSIVE C(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM C WHERE N < " +
                 std::to_string(n) + ") INSERT INTO R SELECT N, '行' || N FROM C;");
}

// Reads the rest of a result, checking that row k holds N = k.
void expectRowsFrom(EngineResult& result, int first, int last) {
    std::vector<CellView> cells;
    int expected = first;
    for (; !result.eof(); result.moveNext(), ++expected) {
        result.readRow(cells);
        ASSERT_EQ(cells[0].bytes, std::to_string(expected));
        ASSERT_EQ(cells[1].bytes, sjis(u"行") + std::to_string(expected));
    }
    EXPECT_EQ(expected, last + 1);
}

TEST_F(SqliteValues, RecordCountCountsAllRowsAndReadingGoesOn) {
    fillRows(scratch, 2500);
    // Counted at once, then read from the first row.
    auto result = db->openQuery("SELECT N, S FROM R ORDER BY N", {});
    EXPECT_EQ(result->recordCount(), 2500);
    expectRowsFrom(*result, 1, 2500);
    EXPECT_EQ(result->recordCount(), 2500);

    // Counted after some rows were read: the whole result, reading goes on.
    auto later = db->openQuery("SELECT N, S FROM R ORDER BY N", {});
    for (int k = 0; k < 10; ++k)
        later->moveNext();
    EXPECT_EQ(later->recordCount(), 2500);
    EXPECT_EQ(later->value(0).bytes, "11");
    expectRowsFrom(*later, 11, 2500);

    auto empty = db->openQuery("SELECT N FROM R WHERE N < 0", {});
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->recordCount(), 0);
}

TEST_F(SqliteValues, RecordCountBeyondTheMemoryLimitReadsOnFromTheSpilledRows) {
    fillRows(scratch, 3000);
    dynamic_cast<sqlite::SqliteConnection&>(*db).setResultMemoryLimit(4096);
    auto result = db->openQuery("SELECT N, S FROM R ORDER BY N", {});
    result->moveNext();
    EXPECT_EQ(result->recordCount(), 3000);
    expectRowsFrom(*result, 2, 3000);
}

// Counted rows passed without being read, between rows that are read, in
// memory and spilled: each row read is the one its position says.
TEST_F(SqliteValues, CountedRowsPassedUnreadKeepTheirPlaces) {
    fillRows(scratch, 3000);
    for (size_t memoryLimit : {sqlite::SqliteResult::KeptBytesLimit, size_t{4096}}) {
        SCOPED_TRACE("memory limit " + std::to_string(memoryLimit));
        dynamic_cast<sqlite::SqliteConnection&>(*db).setResultMemoryLimit(memoryLimit);
        auto result = db->openQuery("SELECT N, S FROM R ORDER BY N", {});
        ASSERT_EQ(result->recordCount(), 3000);
        std::vector<CellView> cells;
        for (int n = 1; n <= 3000; ++n, result->moveNext()) {
            if (n % 3 == 0)
                continue;
            result->readRow(cells);
            if (n % 3 == 1)
                result->readRow(cells); // read twice: still this row
            ASSERT_EQ(cells[0].bytes, std::to_string(n));
            ASSERT_EQ(result->value(1).bytes, sjis(u"行") + std::to_string(n));
        }
        EXPECT_TRUE(result->eof());
    }
}

// T(ID, V VARCHAR2(80)) with rows 1.. WideRows, V the ID in 80 digits:
// about 14 MB of kept rows, several chunks of them.
constexpr int WideRows = 150000;
void fillWideRows(ScratchDatabase& scratch) {
    scratch.exec("CREATE TABLE T(ID INTEGER PRIMARY KEY, V VARCHAR2(80));"
                 "WITH RECURSIVE C(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM C WHERE N < " +
                 std::to_string(WideRows) + ") INSERT INTO T SELECT N, printf('%080d', N) FROM C;");
}

// Counted rows past the memory limit go to an unnamed temporary file, so
// what is read after the count is the result of the one execution, whatever
// happens to the table meanwhile: a trial UPDATE on the same connection
// (rolled back only after the rows are read), or a DELETE another program
// commits. A result read row by row without a count keeps the rest of its
// rows before its own connection changes the table.
TEST_F(SqliteValues, RowsPastTheMemoryLimitAreThoseOfTheOneExecution) {
    constexpr int Rows = WideRows;
    fillWideRows(scratch);
    dynamic_cast<sqlite::SqliteConnection&>(*db).setResultMemoryLimit(64 << 10);
    std::string tmp = scratch.dir() + "/tmp";
    std::filesystem::create_directory(tmp);
    ScopedEnv tmpdir("TMPDIR", tmp);

    auto trialUpdate = [&] {
        db->begin();
        EXPECT_EQ(db->execute("UPDATE T SET V = 'DIRTY'", {}), Rows);
    };
    struct Case {
        const char* name;
        bool counted;
        std::function<void()> meddle;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"trial UPDATE after the count", true, trialUpdate, [&] { db->rollback(); }},
        {"trial UPDATE while rows are read live", false, trialUpdate, [&] { db->rollback(); }},
        {"DELETE committed by another program after the count", true,
         [&] { scratch.exec("DELETE FROM T WHERE ID > 100000"); }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = db->openQuery("SELECT ID, V FROM T ORDER BY ID", {});
        std::vector<CellView> cells;
        int id = 1;
        auto readRows = [&](int last) {
            for (; id <= last && !result->eof(); result->moveNext(), ++id) {
                result->readRow(cells);
                ASSERT_EQ(cells[0].bytes, std::to_string(id));
                ASSERT_EQ(cells[1].bytes,
                          std::string(80 - std::to_string(id).size(), '0') + std::to_string(id));
            }
        };
        if (c.counted)
            ASSERT_EQ(result->recordCount(), Rows);
        else
            readRows(10);
        // The spill file has no name: nothing shows in its directory.
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
        c.meddle();
        readRows(Rows);
        EXPECT_EQ(id, Rows + 1);
        EXPECT_TRUE(result->eof());
        EXPECT_THROW(result->value(0), DatabaseError);
        c.undo();
    }
}

// Without a directory for the temporary file the count fails with its
// reason rather than showing fewer or other rows; the connection goes on.
TEST_F(SqliteValues, ACountThatCannotSpillFailsClearly) {
    fillWideRows(scratch);
    fillRows(scratch, 10);
    dynamic_cast<sqlite::SqliteConnection&>(*db).setResultMemoryLimit(4096);
    ScopedEnv tmpdir("TMPDIR", scratch.dir() + "/missing"); // Linux's temporary folder
    ScopedEnv tmp("TMP", scratch.dir() + "/missing");       // and Windows'

    auto result = db->openQuery("SELECT ID, V FROM T", {});
    try {
        result->recordCount();
        ADD_FAILURE() << "the count succeeded without a temporary file";
    } catch (const DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find(sjis(u"一時ファイル")), std::string::npos);
    }
    EXPECT_TRUE(result->eof());
    auto small = db->openQuery("SELECT N, S FROM R ORDER BY N", {});
    EXPECT_EQ(small->recordCount(), 10);
    expectRowsFrom(*small, 1, 10);
}

// Rows kept by RecordCount read back exactly as rows stepped live: short
// and long cells, NULLs, dates with and without a time, and a blob larger
// than a block of kept rows, over enough rows to fill several blocks; kept
// in memory and spilled to the temporary file.
TEST_F(SqliteValues, KeptRowsReadBackAsLiveRows) {
    scratch.exec("CREATE TABLE K(N INTEGER, S VARCHAR2(200), D DATE, B BLOB, R REAL);"
                 "WITH RECURSIVE C(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM C WHERE N < 40000)"
                 " INSERT INTO K SELECT N,"
                 " CASE N % 3 WHEN 0 THEN NULL WHEN 1 THEN '行' || N"
                 "  ELSE printf('%.*c', 20 + N % 150, 'x') || '日本' END,"
                 " CASE N % 4 WHEN 0 THEN '2024-01-02' WHEN 1 THEN '2024-01-02 10:11:12'"
                 "  WHEN 2 THEN 'not a date' END,"
                 " CASE WHEN N = 20000 THEN zeroblob(9000000) WHEN N % 7 = 0 THEN X'00FF' END,"
                 " N / 8.0 FROM C;");
    const char* query = "SELECT N, S, D, B, R FROM K ORDER BY N";
    for (size_t memoryLimit : {sqlite::SqliteResult::KeptBytesLimit, size_t{0}}) {
        SCOPED_TRACE("memory limit " + std::to_string(memoryLimit));
        dynamic_cast<sqlite::SqliteConnection&>(*db).setResultMemoryLimit(memoryLimit);
        auto live = db->openQuery(query, {});
        auto kept = db->openQuery(query, {});
        for (int k = 0; k < 5; ++k)
            kept->moveNext(), live->moveNext();
        ASSERT_EQ(kept->recordCount(), 40000);
        std::vector<CellView> liveCells, keptCells;
        int rows = 0;
        for (; !live->eof(); live->moveNext(), kept->moveNext(), ++rows) {
            ASSERT_FALSE(kept->eof());
            live->readRow(liveCells);
            kept->readRow(keptCells);
            ASSERT_EQ(keptCells.size(), liveCells.size());
            for (size_t c = 0; c < liveCells.size(); ++c) {
                ASSERT_EQ(keptCells[c].kind, liveCells[c].kind) << "row " << rows << " field " << c;
                ASSERT_EQ(keptCells[c].bytes, liveCells[c].bytes)
                    << "row " << rows << " field " << c;
            }
            if (rows % 997 == 0) {
                for (int c = 0; c < 5; ++c)
                    ASSERT_EQ(kept->value(c), live->value(c));
            }
        }
        EXPECT_EQ(rows, 39995);
        EXPECT_TRUE(kept->eof());
    }
}

} // namespace
