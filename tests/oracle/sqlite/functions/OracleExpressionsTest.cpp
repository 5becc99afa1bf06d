// Everyday Oracle SQL on the embedded engine: each expression beside the
// result Oracle's SQL Language Reference documents for it, run as a user's
// statement; the constructs the engine refuses, with message and position;
// DATE values in a table the engine made and in a file made by the sqlite3
// shell with ISO text dates.
#include "Cp932Bytes.h"
#include "Cp932Utf8.h"
#include "ScratchDatabase.h"
#include "SqliteEngine.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace tarnwick::oracle;

namespace {

// "N:<number text>", "T:<text>", "D:<YYYY-MM-DD HH:MM:SS>", "NULL" or
// "ERROR".
std::string shown(const Value& v) {
    switch (v.kind) {
    case ValueKind::Null:
        return "NULL";
    case ValueKind::Number:
        return "N:" + v.bytes;
    case ValueKind::Date:
        return "D:" + v.bytes;
    case ValueKind::Text:
        return "T:" + v.bytes;
    default:
        return "B:" + v.bytes;
    }
}

class OracleExpressions : public ::testing::Test {
protected:
    void SetUp() override { db = sqlite::open(scratch.connectString(), "scott/tiger"); }

    // The first column of the first row, or "ERROR".
    std::string one(const std::string& query) {
        try {
            auto result = db->openQuery(tarnwick::cp932::toCp932(query), {});
            if (result->eof())
                return "no row";
            return shown(result->value(0));
        } catch (const DatabaseError&) {
            return "ERROR";
        }
    }

    std::vector<std::string> column(const std::string& query) {
        std::vector<std::string> out;
        auto result = db->openQuery(query, {});
        for (; !result->eof(); result->moveNext())
            out.push_back(shown(result->value(0)));
        return out;
    }

    ScratchDatabase scratch;
    std::unique_ptr<EngineConnection> db;
};

struct Case {
    const char* expression;
    const char* oracle;
};

TEST_F(OracleExpressions, EverydayExpressionsGiveOraclesResult) {
    const Case cases[] = {
        // Datetime/Interval Arithmetic (SQL Language Reference, "Datetime and
        // Interval Arithmetic"): DATE +/- number of days, DATE - DATE.
        {"DATE '2024-03-01' - 1", "D:2024-02-29 00:00:00"},
        {"DATE '2024-01-31' + 30", "D:2024-03-01 00:00:00"},
        {"DATE '2024-01-01' + 0.5", "D:2024-01-01 12:00:00"},
        {"DATE '2024-01-01' + 1/24", "D:2024-01-01 01:00:00"},
        {"1 + DATE '2024-12-31'", "D:2025-01-01 00:00:00"},
        {"DATE '2024-03-01' - DATE '2024-02-01'", "N:29"},
        {"TIMESTAMP '2024-01-01 18:00:00' - DATE '2024-01-01'", "N:.75"},
        {"TRUNC(SYSDATE) - TRUNC(SYSDATE - 7)", "N:7"},
        {"CASE WHEN SYSDATE - 7 < SYSDATE THEN 'Y' ELSE 'N' END", "T:Y"},
        {"CASE WHEN DATE '2024-01-15' BETWEEN DATE '2024-01-01' AND DATE '2024-01-31' "
         "THEN 'Y' END",
         "T:Y"},
        {"DATE '2024-01-01' + DATE '2024-01-02'", "ERROR"},
        {"DATE '2024-02-30'", "ERROR"},
        // ADD_MONTHS, MONTHS_BETWEEN, LAST_DAY, NEXT_DAY (their reference pages).
        {"ADD_MONTHS(DATE '2024-01-31', 1)", "D:2024-02-29 00:00:00"},
        {"ADD_MONTHS(DATE '2023-02-28', 1)", "D:2023-03-31 00:00:00"},
        {"ADD_MONTHS(DATE '2024-03-15', -3)", "D:2023-12-15 00:00:00"},
        {"ROUND(MONTHS_BETWEEN(TO_DATE('02-02-1995','MM-DD-YYYY'), "
         "TO_DATE('01-01-1995','MM-DD-YYYY')), 4)",
         "N:1.0323"},
        {"MONTHS_BETWEEN(DATE '2024-03-31', DATE '2024-02-29')", "N:1"},
        {"LAST_DAY(DATE '2024-02-10')", "D:2024-02-29 00:00:00"},
        {"NEXT_DAY(DATE '2009-10-15', 'TUESDAY')", "D:2009-10-20 00:00:00"},
        {"EXTRACT(YEAR FROM DATE '1998-03-07')", "N:1998"},
        // ROUND and TRUNC (date) with the "ROUND and TRUNC Date Functions"
        // format models.
        {"TRUNC(DATE '1992-10-27', 'YEAR')", "D:1992-01-01 00:00:00"},
        {"ROUND(DATE '2000-10-27', 'YEAR')", "D:2001-01-01 00:00:00"},
        {"TRUNC(TIMESTAMP '2024-05-17 15:40:00')", "D:2024-05-17 00:00:00"},
        {"ROUND(TIMESTAMP '2024-05-17 15:40:00')", "D:2024-05-18 00:00:00"},
        {"TRUNC(DATE '2024-05-17', 'MM')", "D:2024-05-01 00:00:00"},
        {"ROUND(DATE '2024-05-16', 'MM')", "D:2024-06-01 00:00:00"},
        {"TRUNC(DATE '2024-05-17', 'Q')", "D:2024-04-01 00:00:00"},
        {"TRUNC(DATE '2024-05-17', 'IW')", "D:2024-05-13 00:00:00"},
        // TO_CHAR (datetime) with "Datetime Format Models".
        {"TO_CHAR(DATE '2024-02-05', 'FMMM/DD')", "T:2/5"},
        {"TO_CHAR(DATE '2024-02-05', 'DY')", "T:MON"},
        {"TO_CHAR(DATE '2024-02-05', 'FMDay, Month DD')", "T:Monday, February 5"},
        {"TO_CHAR(TIMESTAMP '2024-02-05 13:04:09', 'YYYY-MM-DD HH24:MI:SS')",
         "T:2024-02-05 13:04:09"},
        {"TO_CHAR(DATE '2024-02-05', 'D DDD Q')", "T:2 036 1"},
        // Arithmetic Operators; NUMBER results as Oracle shows them.
        {"7/2", "N:3.5"},
        {"1/4", "N:.25"},
        {"6/3", "N:2"},
        {"ROUND(1/3, 4)", "N:.3333"},
        {"1/0", "ERROR"},
        {"'3' + 4", "N:7"},
        {"'abc' + 1", "ERROR"},
        {"2 + 3 * 4 - 10 / 4", "N:11.5"},
        // ROUND (number), TRUNC (number), MOD: the examples of their pages.
        {"ROUND(15.193, 1)", "N:15.2"},
        {"ROUND(15.193, -1)", "N:20"},
        {"ROUND(1234.567, -2)", "N:1200"},
        {"ROUND(-2.5)", "N:-3"},
        {"ROUND(2.675, 2)", "N:2.68"},
        {"TRUNC(15.79, 1)", "N:15.7"},
        {"TRUNC(15.79, -1)", "N:10"},
        {"MOD(11, 4)", "N:3"},
        {"MOD(-11, 4)", "N:-3"},
        {"MOD(11, 0)", "N:11"},
        // TO_CHAR (number) with "Number Format Models" ("Results of Number
        // Conversions").
        {"TO_CHAR(0.5)", "T:.5"},
        {"TO_CHAR(-1234567890, '9999999999S')", "T:1234567890-"},
        {"TO_CHAR(+1234567890, '9999999999S')", "T:1234567890+"},
        {"'[' || TO_CHAR(0, '99.99') || ']'", "T:[   .00]"},
        {"'[' || TO_CHAR(-0.2, '99.99') || ']'", "T:[  -.20]"},
        {"'[' || TO_CHAR(-0.2, '90.99') || ']'", "T:[ -0.20]"},
        {"'[' || TO_CHAR(0, '9999') || ']'", "T:[    0]"},
        {"'[' || TO_CHAR(123.456, '999.999') || ']'", "T:[ 123.456]"},
        {"TO_CHAR(-123.456, '999.999')", "T:-123.456"},
        {"TO_CHAR(123.45, 'FM999.009')", "T:123.45"},
        {"TO_CHAR(123.0, 'FM999.009')", "T:123.00"},
        {"'[' || TO_CHAR(1234.5, '9,999.99') || ']'", "T:[ 1,234.50]"},
        {"TO_CHAR(12345, '9,999')", "T:######"},
        {"TO_CHAR(-12, '99MI')", "T:12-"},
        {"TO_CHAR(-12, '99PR')", "T:<12>"},
        {"TO_CHAR(12, 'S99')", "T:+12"},
        {"TO_CHAR(1234, 'FML9G999')", "T:￥1,234"},
        {"TO_CHAR(5, 'FM000')", "T:005"},
        {"TO_CHAR(0.5, 'FM9.99')", "T:.5"},
        // TO_NUMBER.
        {"TO_NUMBER('1,234.5', '9G999D9')", "N:1234.5"},
        {"TO_NUMBER('-12.50')", "N:-12.5"},
        {"TO_NUMBER('<12>', '99PR')", "N:-12"},
        {"TO_NUMBER('abc')", "ERROR"},
        // Nulls ("Nulls" in Basic Elements: a character value of length zero
        // is null; Concatenation Operator: null is an empty string).
        {"CASE WHEN '' IS NULL THEN 'Y' ELSE 'N' END", "T:Y"},
        {"NVL('', 'x')", "T:x"},
        {"'a' || NULL || 'b'", "T:ab"},
        {"NULL || NULL", "NULL"},
        {"'a' || 0.5", "T:a.5"},
        {"LENGTH('')", "NULL"},
        {"SUBSTR('ABC', 5)", "NULL"},
        {"REPLACE('abc', 'abc')", "NULL"},
        {"TRIM('   ')", "NULL"},
        {"CONCAT('a', NULL)", "T:a"},
        // Character functions: the examples of their pages.
        {"SUBSTR('ABCDEFG', 3, 4)", "T:CDEF"},
        {"SUBSTR('ABCDEFG', -5, 4)", "T:CDEF"},
        {"SUBSTR('ABC', 0, 2)", "T:AB"},
        {"SUBSTR('日本語テキスト', 2, 3)", "T:本語テ"},
        {"LPAD('Page 1', 15, '*.')", "T:*.*.*.*.*Page 1"},
        {"LPAD('abc', 2)", "T:ab"},
        {"RPAD('abc', 6, 'xy')", "T:abcxyx"},
        {"LPAD('日本', 6, '*')", "T:**日本"},
        {"INITCAP('the soap')", "T:The Soap"},
        {"TRANSLATE('SQL*Plus User''s Guide', ' */''', '___')", "T:SQL_Plus_Users_Guide"},
        {"LENGTHB('日本a')", "N:5"},
        {"INSTR('CORPORATE FLOOR', 'OR', 3, 2)", "N:14"},
        {"INSTR('CORPORATE FLOOR', 'OR', -3, 2)", "N:2"},
        {"REPLACE('JACK and JUE', 'J', 'BL')", "T:BLACK and BLUE"},
        {"REPLACE('abcabc', 'b')", "T:acac"},
        {"TRIM(LEADING '0' FROM '0009872348900')", "T:9872348900"},
        {"TRIM(BOTH 'x' FROM 'xxhixx')", "T:hi"},
        {"TRIM(TRAILING FROM '  a  ')", "T:  a"},
        {"TRIM('ab' FROM 'abc')", "ERROR"},
        {"GREATEST('HARRY', 'HARRIOT', 'HAROLD')", "T:HARRY"},
        {"LEAST(1, '2.1', '.000832')", "N:.000832"},
        {"GREATEST(1, NULL)", "NULL"},
        // USER; LIKE ("Pattern-matching Conditions") tells case apart.
        {"USER", "T:SCOTT"},
        {"CASE WHEN 'ABC' LIKE 'a%' THEN 'Y' ELSE 'N' END", "T:N"},
        {"CASE WHEN 'ABC' LIKE 'A_C' THEN 'Y' ELSE 'N' END", "T:Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(one(std::string("SELECT ") + c.expression + " FROM DUAL"),
                  tarnwick::cp932::toCp932(c.oracle));
    }
}

// ORDER BY (NULLS LAST is the default for ascending order, NULLS FIRST for
// descending) and the set operator MINUS.
TEST_F(OracleExpressions, RowsComeInOraclesOrder) {
    scratch.exec("CREATE TABLE T(N NUMBER, S VARCHAR2(5));"
                 "INSERT INTO T VALUES(2, 'b'), (NULL, NULL), (1, 'a'), (3, NULL);");
    using V = std::vector<std::string>;
    EXPECT_EQ(column("SELECT N FROM T ORDER BY N"), (V{"N:1", "N:2", "N:3", "NULL"}));
    EXPECT_EQ(column("SELECT N FROM T ORDER BY N DESC"), (V{"NULL", "N:3", "N:2", "N:1"}));
    EXPECT_EQ(column("SELECT N FROM T ORDER BY N NULLS FIRST"), (V{"NULL", "N:1", "N:2", "N:3"}));
    EXPECT_EQ(column("SELECT N FROM T ORDER BY S DESC, N"), (V{"N:3", "NULL", "N:2", "N:1"}));
    EXPECT_EQ(column("SELECT N FROM (SELECT N FROM T ORDER BY N) WHERE N IS NULL OR N > 1 "
                     "ORDER BY 1"),
              (V{"N:2", "N:3", "NULL"}));
    EXPECT_EQ(column("SELECT N FROM T MINUS SELECT 2 FROM DUAL ORDER BY 1"),
              (V{"N:1", "N:3", "NULL"}));
}

// ROWNUM (Pseudocolumns, "ROWNUM Pseudocolumn"): numbered as rows are
// fetched, before the ORDER BY of the same query; the top-N query sorts in a
// subquery.
TEST_F(OracleExpressions, RownumNumbersRowsBeforeTheyAreSorted) {
    scratch.exec("CREATE TABLE T(N NUMBER); INSERT INTO T VALUES(3), (1), (4), (2);");
    using V = std::vector<std::string>;
    EXPECT_EQ(column("SELECT N FROM (SELECT N FROM T ORDER BY N DESC) WHERE ROWNUM <= 2"),
              (V{"N:4", "N:3"}));
    EXPECT_EQ(column("SELECT ROWNUM FROM (SELECT N FROM T ORDER BY N) WHERE ROWNUM < 4;"),
              (V{"N:1", "N:2", "N:3"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM (SELECT N FROM T WHERE N > 1 AND ROWNUM <= 2)"),
              (V{"N:2"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM (SELECT N FROM T WHERE ROWNUM = 1)"), (V{"N:1"}));
    EXPECT_EQ(column("SELECT N FROM T WHERE ROWNUM = 2"), (V{}));
    // The numbers are given before the sort of their own query.
    auto result = db->openQuery("SELECT ROWNUM, N FROM T ORDER BY N", {});
    std::vector<std::string> pairs;
    for (; !result->eof(); result->moveNext())
        pairs.push_back(result->value(0).bytes + "/" + result->value(1).bytes);
    EXPECT_EQ(pairs, (V{"2/1", "4/2", "1/3", "3/4"}));
}

// What is inserted or bound as '' is NULL.
TEST_F(OracleExpressions, EmptyStringsAreStoredAsNull) {
    db->execute("CREATE TABLE E(K NUMBER, S VARCHAR2(5))", {});
    db->execute("INSERT INTO E VALUES(1, '')", {});
    db->execute("INSERT INTO E VALUES(2, :1)", {""});
    db->execute("INSERT INTO E VALUES(3, 'x')", {});
    db->execute("UPDATE E SET S = SUBSTR(S, 2) WHERE K = 3", {});
    EXPECT_EQ(one("SELECT COUNT(*) FROM E WHERE S IS NULL"), "N:3");
}

// Column rules (CREATE TABLE, "Datatypes"): NUMBER(p,s) rounds to its scale
// and refuses what exceeds its precision; CHAR(n) is blank-padded and
// compares blank-padded; a value longer than the column is refused; ISO text
// put into a DATE column is a date.
TEST_F(OracleExpressions, ColumnsKeepTheirDeclaredRules) {
    db->execute("CREATE TABLE R(K NUMBER, N72 NUMBER(7,2), N3 NUMBER(3), C CHAR(5), "
                "V VARCHAR2(4), D DATE)",
                {});
    db->execute("INSERT INTO R VALUES(1, 1234.567, 12.5, 'ab', 'abcd', '2024-01-15 00:00:00')", {});
    db->execute("INSERT INTO R(K, N72) VALUES(2, 1)", {});
    db->execute("UPDATE R SET N72 = 1.005 WHERE K = 2", {});
    EXPECT_EQ(one("SELECT N72 FROM R WHERE K = 1"), "N:1234.57");
    EXPECT_EQ(one("SELECT N3 FROM R WHERE K = 1"), "N:13");
    EXPECT_EQ(one("SELECT N72 FROM R WHERE K = 2"), "N:1.01");
    EXPECT_EQ(one("SELECT LENGTH(C) FROM R WHERE K = 1"), "N:5");
    EXPECT_EQ(one("SELECT K FROM R WHERE C = 'ab'"), "N:1");
    EXPECT_EQ(one("SELECT K FROM R WHERE D = DATE '2024-01-15'"), "N:1");
    for (const char* bad :
         {"INSERT INTO R(K, N3) VALUES(3, 999.5)", "INSERT INTO R(K, N72) VALUES(3, 'x')",
          "INSERT INTO R(K, V) VALUES(3, 'abcde')", "UPDATE R SET C = 'abcdef'",
          "INSERT INTO R(K, D) VALUES(3, 'soon')"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(db->execute(bad, {}), DatabaseError);
    }
    EXPECT_THROW(db->execute(sjis(u"INSERT INTO R(K, V) VALUES(3, '日本語')"), {}), DatabaseError);
    EXPECT_EQ(one("SELECT COUNT(*) FROM R"), "N:2");
    // Rules follow the table: after a column is added, and on a new connection.
    db->execute("ALTER TABLE R ADD COLUMN N1 NUMBER(2,1)", {});
    db->execute("UPDATE R SET N1 = 1.25 WHERE K = 1", {});
    auto again = sqlite::open(scratch.connectString(), "scott/tiger");
    again->execute("UPDATE R SET N72 = 0.125 WHERE K = 2", {});
    EXPECT_EQ(one("SELECT N1 FROM R WHERE K = 1"), "N:1.3");
    EXPECT_EQ(one("SELECT N72 FROM R WHERE K = 2"), "N:.13");
}

// ROWID is reserved (ORA-00904 "invalid identifier" for a column of that
// name); in SQLite such a column would hide the row's rowid.
TEST_F(OracleExpressions, AColumnNamedRowidIsRefusedAndUndone) {
    db->execute("CREATE TABLE KEEP(A NUMBER)", {});
    const char* refused[] = {
        "CREATE TABLE T1(ROWID NUMBER)",
        "CREATE TABLE T2(A NUMBER, rowid VARCHAR2(10))",
        "CREATE TABLE T3(A NUMBER, \"RowId\" NUMBER)",
        "ALTER TABLE KEEP ADD ROWID NUMBER",
        "ALTER TABLE KEEP RENAME COLUMN A TO ROWID",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        EXPECT_THROW(db->execute(statement, {}), DatabaseError);
        EXPECT_NE(db->lastErrorText().find("ORA-00904"), std::string::npos) << db->lastErrorText();
        EXPECT_NE(db->lastErrorText().find(sjis(u"使えません")), std::string::npos);
        // At the name, or at its opening quote.
        size_t name = tarnwick::cp932::upperAscii(statement).find("ROWID");
        if (statement[name - 1] == '"')
            --name;
        EXPECT_EQ(db->lastErrorPos(), static_cast<int>(name));
    }
    EXPECT_EQ(one("SELECT COUNT(*) FROM TAB WHERE TNAME LIKE 'T_'"), "N:0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM COLS WHERE TABLE_NAME = 'KEEP' AND COLUMN_NAME = 'A'"),
              "N:1");
    // Inside a transaction only the refused statement is undone.
    db->begin();
    db->execute("INSERT INTO KEEP VALUES(1)", {});
    EXPECT_THROW(db->execute("CREATE TABLE T4(ROWID NUMBER)", {}), DatabaseError);
    db->commit();
    EXPECT_EQ(one("SELECT COUNT(*) FROM KEEP"), "N:1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM TAB WHERE TNAME = 'T4'"), "N:0");
    // Names that only contain it, and OID, are Oracle's to use.
    EXPECT_NO_THROW(db->execute("CREATE TABLE OTHER(OID NUMBER, ROWID_NOTE NUMBER)", {}));
}

// The rules find the row by a name of its rowid that no column hides, in
// tables another program made with such columns; a name that merely
// contains WITHOUT and ROWID does not make a table WITHOUT ROWID.
TEST_F(OracleExpressions, ColumnRulesDoNotDependOnColumnNames) {
    scratch.exec("CREATE TABLE X(ROWID NUMBER, N NUMBER(3,1));"
                 "CREATE TABLE Y(OID NUMBER, _ROWID_ NUMBER, N NUMBER(3,1));"
                 "CREATE TABLE Z(ROWID NUMBER, OID NUMBER, _ROWID_ NUMBER, N NUMBER(3,1));");
    db = sqlite::open(scratch.connectString(), "scott/tiger");
    db->execute("CREATE TABLE W(WITHOUT_NOTE VARCHAR2(3), ROWID_NOTE NUMBER(3,1))", {});
    struct Case {
        const char* table;
        const char* first;  // N of the first row read back
        const char* second; // and of the second
    };
    const Case cases[] = {
        {"X", "N:1.3", "N:2.3"},
        {"Y", "N:1.3", "N:2.3"},
        {"Z", "N:1.25", "N:2.25"}, // every name hidden: no rules, rows intact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string table = c.table;
        // Both rows give the hiding columns the same value.
        const std::string columns = table == "X"   ? "(ROWID, N)"
                                    : table == "Y" ? "(OID, _ROWID_, N)"
                                                   : "(ROWID, OID, _ROWID_, N)";
        const std::string same = table == "X" ? "7, " : table == "Y" ? "7, 7, " : "7, 7, 7, ";
        db->execute("INSERT INTO " + table + columns + " VALUES(" + same + "1.25)", {});
        db->execute("INSERT INTO " + table + columns + " VALUES(" + same + "2.25)", {});
        EXPECT_EQ(column("SELECT N FROM " + table + " ORDER BY N"),
                  (std::vector<std::string>{c.first, c.second}));
    }
    db->execute("INSERT INTO W VALUES('abc', 1.25)", {});
    EXPECT_EQ(one("SELECT ROWID_NOTE FROM W"), "N:1.3");
    EXPECT_THROW(db->execute("INSERT INTO W VALUES('abcd', 1)", {}), DatabaseError);
}

// A table wider than SQLite's limit on a function's arguments (127) keeps
// its checks on every column, the last ones too.
TEST_F(OracleExpressions, AWideTableIsCheckedInEveryColumn) {
    std::string columns;
    for (int c = 1; c <= 300; ++c)
        columns += (c == 1 ? "" : ", ") + ("C" + std::to_string(c) + " NUMBER");
    db->execute("CREATE TABLE WIDE(" + columns + ")", {});
    db->execute("INSERT INTO WIDE(C1, C300) VALUES(1, 2)", {});
    EXPECT_EQ(one("SELECT C300 FROM WIDE"), "N:2");
    for (const char* column : {"C1", "C150", "C300"}) {
        SCOPED_TRACE(column);
        EXPECT_THROW(db->execute(std::string("INSERT INTO WIDE(") + column + ") VALUES(1/3)", {}),
                     DatabaseError);
    }
}

struct Refusal {
    std::u16string statement;
    std::u16string construct; // part of the message
    std::u16string at;        // the text the position points at
};

TEST_F(OracleExpressions, ConstructsItCannotEmulateAreRefusedAtTheirPosition) {
    scratch.exec("CREATE TABLE EMP(EMPNO NUMBER, MGR NUMBER, DEPTNO NUMBER);"
                 "CREATE TABLE DEPT(DEPTNO NUMBER);");
    const Refusal cases[] = {
        {u"SELECT '社員' FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO(+)", u"(+)", u"(+)"},
        {u"SELECT EMPNO FROM EMP START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR",
         u"CONNECT BY", u"START WITH"},
        {u"SELECT EMPNO FROM EMP WHERE ROWNUM <= 5 ORDER BY EMPNO", u"ROWNUM", u"ROWNUM"},
        {u"SELECT EMPNO FROM EMP WHERE EMPNO > 1 AND ROWNUM > 1", u"ROWNUM", u"ROWNUM > 1"},
        {u"SELECT /* 順序 */ A.B.EMP_SEQ.NEXTVAL FROM DUAL", u"NEXTVAL", u"EMP_SEQ"},
        {u"CREATE SEQUENCE EMP_SEQ NOCACHE KEEP", u"KEEP", u"KEEP"},
        {u"SELECT SYSDATE + INTERVAL '1' DAY FROM DUAL", u"INTERVAL", u"INTERVAL"},
        {u"SELECT DATE '2024-1-5' FROM DUAL", u"DATE", u"'2024-1-5'"},
        {u"SELECT '日付' || CAST('2024-01-31' AS DATE) FROM DUAL", u"CAST(… AS DATE)", u"CAST"},
    };
    for (const Refusal& c : cases) {
        std::string statement = sjis(c.statement);
        SCOPED_TRACE(statement);
        EXPECT_THROW(db->execute(statement, {}), DatabaseError);
        EXPECT_NE(db->lastErrorText().find(sjis(c.construct)), std::string::npos)
            << db->lastErrorText();
        EXPECT_NE(db->lastErrorText().find(sjis(u"扱えません")) + 1 +
                      db->lastErrorText().find(sjis(u"形で書いて")),
                  std::string::npos - 1 + std::string::npos)
            << "a Japanese message";
        EXPECT_EQ(db->lastErrorPos(), static_cast<int>(statement.find(sjis(c.at))));
    }
}

// Numbers (Data Types, "NUMBER Data Type": up to 38 significant digits, a
// mantissa of 20 base-100 digits; Arithmetic Operators; Numeric Functions):
// + - * / are exact, then rounded as a NUMBER is (40 digits when the leading
// digit stands at an odd power of ten, else 39), whatever a double holds.
TEST_F(OracleExpressions, ArithmeticIsExactToOraclesPrecision) {
    const Case exact[] = {
        {"123456789012 * 0.001", "N:123456789.012"},
        {"0.1 * 3", "N:.3"},
        {"2.5 * 4 - 10", "N:0"},
        {"1234567890123 * 1000", "N:1234567890123000"},
        {"9223372036854775806 + 1", "N:9223372036854775807"},
        {"-9223372036854775808 + 0", "N:-9223372036854775808"},
        {"1E20 * 1E20", "N:1E+40"},
        {"100000000000000000000 + 1E19", "N:110000000000000000000"},
        {"1/3", "N:.3333333333333333333333333333333333333333"},
        {"2/3", "N:.6666666666666666666666666666666666666667"},
        {"10/3", "N:3.33333333333333333333333333333333333333"},
        {"-1/3", "N:-.3333333333333333333333333333333333333333"},
        {"-0.1/3", "N:-.0333333333333333333333333333333333333333"},
        {"1E-20/3", "N:.000000000000000000003333333333333333333333333333333333333333"},
        {"123456789012345/0.7", "N:176366841446207.142857142857142857142857"},
        {"5/0.0004", "N:12500"},
        {"1/1024", "N:.0009765625"},
        {"999999999999999/999999999999998", "N:1.000000000000001000000000000002"},
        {"2/-7", "N:-.2857142857142857142857142857142857142857"},
        {"1/3 + 1/3", "N:.6666666666666666666666666666666666666666"},
        // Their doubles are those of 1, 9.9999999998E21 and 1000: each takes
        // the next double on its side, so it is never equal to those.
        {"1/3*3", "N:.9999999999999999999999999999999999999999"},
        {"CASE WHEN 1/3*3 < 1 AND 1/3*3 > 0.999999999999999 THEN 'Y' END", "T:Y"},
        {"99999999999 * 99999999999", "N:9999999999800000000001"},
        {"0.000000000000000001 + 1000", "N:1000.000000000000000001"},
        {"CASE WHEN 1000 + 1E-18 > 1000 THEN 'Y' END", "T:Y"},
        {"57347 / 7", "N:8192.428571428571428571428571428571428571"},
        {"ROUND(1/3, 5)", "N:.33333"},
        {"ROUND(2/3 * 100, 1)", "N:66.7"},
        {"TRUNC(200/3, 2)", "N:66.66"},
        {"TO_CHAR(1/3 * 100, '990.99')", "T:  33.33"},
        {"TO_CHAR(1/7)", "T:.1428571428571428571428571428571428571429"},
        {"'x' || 1/3", "T:x.3333333333333333333333333333333333333333"},
        {"MOD(10/3, 1)", "N:.33333333333333333333333333333333333333"},
        {"1/3 * 1E-30",
         "N:.0000000000000000000000000000003333333333333333333333333333333333333333"},
        {"1.2345678901234567", "N:1.2345678901234567"},
        {"5 - 9223372036854775808", "N:-9223372036854775803"},
        {"9223372036854775807 + 1", "N:9223372036854775808"},
        {"123456.789 * 987654.321", "N:121932631112.635269"},
        {"9007199254740993 + 0.5", "N:9007199254740993.5"},
        {"TO_NUMBER('12345678901234567890123')", "N:12345678901234567890123"},
        {"SQRT(2)", "N:1.41421356237309504880168872420969807857"},
        {"SQRT(16)", "N:4"},
        {"POWER(2, 70)", "N:1180591620717411303424"},
        {"POWER(2, -2)", "N:.25"},
        {"CASE WHEN 1/3 < 0.333333333333334 AND 1/3 > 0.333333333333333 THEN 'Y' END", "T:Y"},
        {"GREATEST(1/3, 0.333333333333333)", "N:.3333333333333333333333333333333333333333"},
        {"ABS(-2/3)", "N:.6666666666666666666666666666666666666667"},
        // CAST (Functions, "CAST"): to text as TO_CHAR writes the number, to
        // a number of a given scale rounded to it.
        {"CAST(1/3 AS VARCHAR2(50))", "T:.3333333333333333333333333333333333333333"},
        {"CAST(0.5 AS VARCHAR2(10))", "T:.5"},
        {"CAST('ab' AS CHAR(4)) || '|'", "T:ab  |"},
        {"CAST('abcdef' AS VARCHAR2(3))", "ERROR"}, // ORA-25137
        {"CAST(1/3 AS CHAR(5))", "ERROR"},
        {"CAST('12.345' AS NUMBER(5, 2))", "N:12.35"},
        {"CAST('1234.5' AS NUMBER(6, -2))", "N:1200"},
        {"CAST(2.5 AS INTEGER)", "N:3"},
        {"CAST(' 7 ' AS NUMBER)", "N:7"},
    };
    for (const Case& c : exact) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(one(std::string("SELECT ") + c.expression + " FROM DUAL"), c.oracle);
    }
    // Aggregates add exactly: a double sum of 0.1s drifts in the 15th digit.
    db->execute("CREATE TABLE TENTHS (X NUMBER, G NUMBER)", {});
    db->execute("INSERT INTO TENTHS WITH RECURSIVE N(K) AS (SELECT 1 UNION ALL SELECT K + 1 "
                "FROM N WHERE K < 100000) SELECT 0.1, MOD(K, 3) FROM N",
                {});
    EXPECT_EQ(column("SELECT SUM(X) FROM TENTHS"), std::vector<std::string>{"N:10000"});
    EXPECT_EQ(column("SELECT SUM(V) FROM (SELECT 1E30 V FROM DUAL UNION ALL SELECT 1E-9 FROM DUAL "
                     "UNION ALL SELECT -1E30 FROM DUAL)"),
              std::vector<std::string>{"N:.000000001"});
    db->execute("CREATE TABLE THREE (X NUMBER, G NUMBER)", {});
    db->execute("INSERT INTO THREE VALUES (0.1, 1), (0.2, 2), (0.3, 0)", {});
    EXPECT_EQ(column("SELECT AVG(G) FROM THREE WHERE G > 0"), std::vector<std::string>{"N:1.5"});
    EXPECT_EQ(column("SELECT AVG(X * 3 + G) / 3 FROM THREE"),
              std::vector<std::string>{"N:.5333333333333333333333333333333333333333"});
    EXPECT_EQ(column("SELECT SUM(X) OVER (ORDER BY X ROWS 1 PRECEDING) FROM THREE"),
              (std::vector<std::string>{"N:.1", "N:.3", "N:.5"}));
    // Long values sort, group and pass through a subquery as the numbers they are.
    EXPECT_EQ(column("SELECT V FROM (SELECT G / 3 V FROM THREE "
                     "UNION SELECT 0.333333333333333 FROM DUAL) ORDER BY V DESC"),
              (std::vector<std::string>{"N:.6666666666666666666666666666666666666667",
                                        "N:.3333333333333333333333333333333333333333",
                                        "N:.333333333333333", "N:0"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM TENTHS GROUP BY G / 3 ORDER BY 1"),
              (std::vector<std::string>{"N:33333", "N:33333", "N:33334"}));
    // A NUMBER(p,s) column rounds such a value exactly: .67 / 3 + 1/3 is
    // .5566…, kept as .56.
    db->execute("CREATE TABLE KEPT (M NUMBER(7,2), N NUMBER, T VARCHAR2(60), U)", {});
    db->execute("INSERT INTO KEPT (M) VALUES (2/3 * 1.005)", {});
    db->execute("UPDATE KEPT SET M = M / 3 + 1/3 WHERE 1/3 < M", {});
    EXPECT_EQ(column("SELECT M FROM KEPT"), std::vector<std::string>{"N:.56"});
    // Any other column would keep its double or its 15-digit text: refused.
    for (const char* statement :
         {"INSERT INTO TENTHS (X) VALUES (1/3)", "UPDATE TENTHS SET X = X / 3",
          "INSERT INTO TENTHS (X) SELECT 1/3 FROM DUAL", "INSERT INTO KEPT (T) VALUES (1/3)",
          "INSERT INTO KEPT (U) VALUES (-1/3)", "UPDATE KEPT SET N = 2/3"}) {
        SCOPED_TRACE(statement);
        EXPECT_THROW(db->execute(statement, {}), DatabaseError);
        EXPECT_NE(db->lastErrorText().find(sjis(u"15桁")), std::string::npos)
            << db->lastErrorText();
    }
    EXPECT_EQ(column("SELECT COUNT(*) FROM TENTHS WHERE X <> 0.1 OR X IS NULL"),
              std::vector<std::string>{"N:0"});
    // Refused rather than given with 15 digits: a long value whose double
    // stands for another long value of the statement already (Oracle:
    // 12345678901234567890124), and the functions the engine cannot compute
    // to 38 digits.
    for (const char* expression :
         {"12345678901234567890123 + 1", "LN(2)", "EXP(1)", "POWER(2, 0.5)", "SIN(1)"}) {
        SCOPED_TRACE(expression);
        EXPECT_THROW(db->openQuery(std::string("SELECT ") + expression + " FROM DUAL", {}),
                     DatabaseError);
        EXPECT_NE(db->lastErrorText().find(sjis(u"組み込みエンジンは")), std::string::npos)
            << db->lastErrorText();
    }
}

// SQLite's own error positions still point into the text as written, after
// the rewritten parts before them.
TEST_F(OracleExpressions, ErrorPositionsPointIntoTheUsersText) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"SELECT '日付' || SYSDATE - 1, NOSUCH FROM DUAL", u"NOSUCH"},
        {u"SELECT 7 / 2 + '' FROM DUAL WHERE 1 = = 1", u"= 1"},
        {u"SELECT DATE '2024-01-01' - 1 FROM NOSUCHTABLE", u"NOSUCHTABLE"},
    };
    for (const auto& [statement, at] : cases) {
        std::string text = sjis(statement);
        SCOPED_TRACE(text);
        EXPECT_THROW(db->openQuery(text, {}), DatabaseError);
        EXPECT_EQ(db->lastErrorPos(), static_cast<int>(text.find(sjis(at))));
    }
}

// The same date queries on a table the engine made and on a file the sqlite3
// shell made with ISO text dates ("YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS").
void expectDateQueries(EngineConnection& db) {
    auto ids = [&](const std::string& where) {
        std::string out;
        auto result = db.openQuery("SELECT ID FROM HIRES WHERE " + where + " ORDER BY ID", {});
        for (; !result->eof(); result->moveNext())
            out += result->value(0).bytes + " ";
        return out;
    };
    EXPECT_EQ(ids("HIRED = DATE '2024-01-15'"), "1 ");
    EXPECT_EQ(ids("HIRED >= DATE '2024-01-15' AND HIRED < DATE '2024-01-21'"), "1 2 ");
    EXPECT_EQ(ids("HIRED > DATE '2024-01-20'"), "2 3 ");
    EXPECT_EQ(ids("TRUNC(HIRED) = DATE '2024-01-20'"), "2 ");
    EXPECT_EQ(ids("HIRED > SYSDATE - 7"), "3 ");
    EXPECT_EQ(ids("HIRED + 6 > DATE '2024-01-20'"), "1 2 3 ");
    EXPECT_EQ(ids("TO_CHAR(HIRED, 'FMMM/DD') = '1/20'"), "2 ");
    EXPECT_EQ(ids("ADD_MONTHS(HIRED, 1) = DATE '2024-02-15'"), "1 ");
    auto result = db.openQuery("SELECT HIRED, HIRED + 1, DATE '2024-01-20' - HIRED FROM HIRES "
                               "WHERE ID = 2",
                               {});
    EXPECT_EQ(result->fieldType(0), 8);
    EXPECT_EQ(result->value(0), (Value{ValueKind::Date, "2024-01-20 10:30:00"}));
    EXPECT_EQ(result->value(1), (Value{ValueKind::Date, "2024-01-21 10:30:00"}));
    EXPECT_EQ(result->value(2), (Value{ValueKind::Number, "-.4375"}));
}

TEST_F(OracleExpressions, DatesInATableTheEngineMade) {
    db->execute("CREATE TABLE HIRES(ID NUMBER, HIRED DATE)", {});
    db->execute("INSERT INTO HIRES VALUES(1, DATE '2024-01-15')", {});
    db->execute("INSERT INTO HIRES VALUES(2, TO_DATE('2024/01/20 10:30', 'YYYY/MM/DD HH24:MI'))",
                {});
    db->execute("INSERT INTO HIRES VALUES(3, TRUNC(SYSDATE) - 2)", {});
    expectDateQueries(*db);
}

TEST_F(OracleExpressions, DatesInAFileTheSqliteShellMade) {
    std::string file = scratch.path("shell.db");
    std::string command =
        "sqlite3 '" + file +
        "' \"CREATE TABLE HIRES(ID INTEGER, HIRED DATE);"
        " INSERT INTO HIRES VALUES(1, '2024-01-15'),"
        " (2, '2024-01-20 10:30:00'), (3, date('now', 'localtime', '-2 days'));\"";
    if (std::system("command -v sqlite3 > /dev/null") != 0)
        GTEST_SKIP() << "no sqlite3 shell";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto shellDb = sqlite::open(file, "scott/tiger");
    expectDateQueries(*shellDb);
}

} // namespace
