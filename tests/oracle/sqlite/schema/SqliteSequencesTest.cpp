// Oracle's sequences on the embedded engine: the numbers CREATE SEQUENCE's
// options give (SQL Language Reference, "CREATE SEQUENCE", "ALTER
// SEQUENCE", "Sequence Pseudocolumns"), one NEXTVAL a row, CURRVAL in the
// session, Oracle's errors with their positions, and the numbers kept in
// the file and shared by connections working at once.
#include "Cp932Utf8.h"
#include "ScratchDatabase.h"
#include "SqliteEngine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace tarnwick::oracle;

namespace {

class SqliteSequences : public ::testing::Test {
protected:
    // Every test starts with one scott connection on a scratch file shared by any other connection
    // it opens.
    void SetUp() override { db = sqlite::open(scratch.connectString(), "scott/tiger"); }

    std::vector<std::string> column(EngineConnection& on, const std::string& query) {
        std::vector<std::string> out;
        auto result = on.openQuery(query, {});
        for (; !result->eof(); result->moveNext())
            out.push_back(result->value(0).bytes);
        return out;
    }
    // Takes one NEXTVAL through DUAL. "no row" stands in when nothing comes back, so a comparison
    // fails instead of indexing an empty vector.
    std::string next(EngineConnection& on, const std::string& sequence = "S") {
        auto rows = column(on, "SELECT " + sequence + ".NEXTVAL FROM DUAL");
        return rows.empty() ? "no row" : rows[0];
    }

    ScratchDatabase scratch;
    std::unique_ptr<EngineConnection> db;
};

using Numbers = std::vector<std::string>;

// CREATE SEQUENCE: the defaults (start at MINVALUE ascending, MAXVALUE
// descending, -1 for a descending NOMAXVALUE), START WITH, INCREMENT BY,
// CYCLE starting again at MINVALUE (MAXVALUE descending); ALTER SEQUENCE's
// new increment counting from the last number given.
TEST_F(SqliteSequences, NumbersFollowTheSequencesOptions) {
    // Each case's statements run in order, then NEXTVAL is taken once per expected number. In the
    // CYCLE case with START WITH 3 and MAXVALUE 4 the numbers run 3, 4, then start again at
    // MINVALUE 1.
    const struct {
        std::vector<std::string> statements;
        Numbers numbers;
    } cases[] = {
        {{"CREATE SEQUENCE S"}, {"1", "2", "3"}},
        {{"create sequence s start with 10 increment by 5 nocache;"}, {"10", "15", "20"}},
        {{"CREATE SEQUENCE S INCREMENT BY -1"}, {"-1", "-2", "-3"}},
        {{"CREATE SEQUENCE S START WITH 3 MINVALUE 1 MAXVALUE 4 CYCLE CACHE 2"},
         {"3", "4", "1", "2"}},
        {{"CREATE SEQUENCE S INCREMENT BY -2 MINVALUE 1 MAXVALUE 5 CYCLE NOCACHE"},
         {"5", "3", "1", "5"}},
        {{"CREATE SEQUENCE S START WITH -5 MINVALUE -10 NOMAXVALUE ORDER NOCYCLE"}, {"-5", "-4"}},
        {{"CREATE SEQUENCE S", "SELECT S.NEXTVAL FROM DUAL", "ALTER SEQUENCE S INCREMENT BY 10"},
         {"11", "21"}},
        {{"CREATE SEQUENCE S MAXVALUE 3", "SELECT S.NEXTVAL FROM DUAL",
          "SELECT S.NEXTVAL FROM DUAL", "ALTER SEQUENCE S MAXVALUE 4 CYCLE NOCACHE"},
         {"3", "4", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statements.front());
        // Every case shares the scratch file, so the previous case's S is dropped first. The error
        // on the first case, when no S exists yet, is swallowed.
        auto fresh = sqlite::open(scratch.connectString(), "scott/tiger");
        try {
            fresh->execute("DROP SEQUENCE S", {});
        } catch (const DatabaseError&) {
        }
        for (const std::string& statement : c.statements)
            fresh->execute(statement, {});
        Numbers got;
        for (size_t k = 0; k < c.numbers.size(); ++k)
            got.push_back(next(*fresh));
        EXPECT_EQ(got, c.numbers);
    }
}

// "Sequence Pseudocolumns": NEXTVAL once a row however often the row names
// it, in a select list, INSERT ... VALUES, INSERT ... SELECT and UPDATE ...
// SET; CURRVAL the session's last number, qualified by the owner or not.
TEST_F(SqliteSequences, NextvalGivesOneNumberARowAndCurrvalRepeatsIt) {
    // Trace: row a gets 1 and 1+100. The INSERT SELECT gives its one row from T the number 2
    // (2/1b), while the UNION branch copies K (1/1c). Row d reads NEXTVAL 3 through owner and
    // sequence names in other case, and "S".CURRVAL gives the same 3.
    db->execute("CREATE SEQUENCE S", {});
    db->execute("CREATE TABLE T(K NUMBER, L NUMBER, C VARCHAR2(10))", {});
    EXPECT_EQ(db->execute("INSERT INTO T VALUES (S.NEXTVAL, S.nextval + 100, 'a')", {}), 1);
    EXPECT_EQ(db->execute("INSERT INTO T SELECT S.NEXTVAL, K, 'b' FROM T UNION ALL "
                          "SELECT K, K, 'c' FROM T",
                          {}),
              2);
    EXPECT_EQ(
        db->execute("INSERT INTO T (C, K, L) VALUES ('d', scott.s.NEXTVAL, \"S\".CURRVAL)", {}), 1);
    EXPECT_EQ(column(*db, "SELECT K || '/' || L || C FROM T ORDER BY C, K"),
              (Numbers{"1/101a", "2/1b", "1/1c", "3/3d"}));
    // Both NEXTVALs in one updated row share a number, so the three rows get 4, 5 and 6: three
    // distinct keys, K = L in all three, maximum 6.
    EXPECT_EQ(db->execute("UPDATE T SET L = S.NEXTVAL, K = S.NEXTVAL WHERE C <> 'a'", {}), 3);
    EXPECT_EQ(column(*db, "SELECT COUNT(DISTINCT K) || '/' || SUM(CASE WHEN K = L THEN 1 END) || "
                          "'/' || MAX(K) FROM T WHERE C <> 'a'"),
              (Numbers{"3/3/6"}));
    // CURRVAL already shows this row's NEXTVAL, 7, even though it is listed before NEXTVAL.
    auto row = db->openQuery("SELECT S.CURRVAL, S.NEXTVAL, S.NEXTVAL * 2, S.CURRVAL FROM DUAL", {});
    EXPECT_EQ(row->value(0).bytes, "7");
    EXPECT_EQ(row->value(1).bytes, "7");
    EXPECT_EQ(row->value(2).bytes, "14");
    // Four rows in T take four numbers, 8 through 11.
    EXPECT_EQ(column(*db, "SELECT S.NEXTVAL FROM T"), (Numbers{"8", "9", "10", "11"}));
    // execute on a SELECT reports 0 rows, but the query still runs: number 12 is taken, as CURRVAL
    // then shows.
    EXPECT_EQ(db->execute("SELECT S.NEXTVAL FROM DUAL", {}), 0);
    EXPECT_EQ(column(*db, "SELECT S.CURRVAL FROM DUAL"), (Numbers{"12"}));
}

struct Failure {
    std::vector<std::string> before;
    std::u16string statement;
    std::string code;  // Oracle's error number in the message
    // The expected position is the byte offset of this text's first occurrence in the
    // Shift_JIS-encoded statement. The Japanese comments inside some statements therefore shift
    // positions by their encoded bytes.
    std::u16string at; // where the position points; empty: 0
};

TEST_F(SqliteSequences, OraclesErrorsAtTheirPositions) {
    db->execute("CREATE TABLE EMP(EMPNO NUMBER)", {});
    // Positions point at the reference's first word, owner included, for a bad sequence reference.
    // Option checks point at the sequence name. A bad number points at the literal, and CACHE 1
    // points at CACHE. The two session-level errors report 0.
    const Failure cases[] = {
        {{"CREATE SEQUENCE S"}, u"SELECT /* 番号 */ S.CURRVAL FROM DUAL", "ORA-08002", u""},
        {{"CREATE SEQUENCE S MAXVALUE 3"},
         u"SELECT S.NEXTVAL FROM (SELECT 1 FROM DUAL UNION SELECT 2 FROM DUAL UNION SELECT 3 "
         u"FROM DUAL UNION SELECT 4 FROM DUAL)",
         "ORA-08004",
         u""},
        {{"INSERT INTO EMP VALUES (1)"},
         u"INSERT INTO EMP VALUES ('社員' || NOSUCH.NEXTVAL)",
         "ORA-02289",
         u"NOSUCH"},
        {{"CREATE SEQUENCE S"}, u"SELECT 1 FROM DUAL WHERE 1 = HR.S.NEXTVAL", "ORA-02287", u"HR"},
        {{"CREATE SEQUENCE S"}, u"SELECT OTHER.S.NEXTVAL FROM DUAL", "ORA-02289", u"OTHER"},
        {{"CREATE SEQUENCE S"},
         u"CREATE VIEW V AS SELECT S.NEXTVAL N FROM DUAL",
         "ORA-02287",
         u"S.NEXTVAL"},
        {{"CREATE SEQUENCE S"}, u"CREATE SEQUENCE s", "ORA-00955", u"s"},
        {{}, u"CREATE SEQUENCE /* 表 */ emp", "ORA-00955", u"emp"},
        {{}, u"CREATE SEQUENCE S MINVALUE 5 MAXVALUE 5", "ORA-04004", u"S MINVALUE 5 MAXVALUE 5"},
        {{}, u"CREATE SEQUENCE S START WITH 0", "ORA-04006", u"S START WITH 0"},
        {{},
         u"CREATE SEQUENCE S INCREMENT BY -1 START WITH 1",
         "ORA-04008",
         u"S INCREMENT BY -1 START WITH 1"},
        {{}, u"CREATE SEQUENCE S INCREMENT BY 0", "ORA-04002", u"S INCREMENT BY 0"},
        {{},
         u"CREATE SEQUENCE S MAXVALUE 3 INCREMENT BY 3",
         "ORA-04005",
         u"S MAXVALUE 3 INCREMENT BY 3"},
        {{}, u"CREATE SEQUENCE S CYCLE", "ORA-04015", u"S CYCLE"},
        {{},
         u"CREATE SEQUENCE S MAXVALUE 10 CYCLE CACHE 11",
         "ORA-04013",
         u"S MAXVALUE 10 CYCLE CACHE 11"},
        {{}, u"CREATE SEQUENCE S CACHE 1", "ORA-04010", u"CACHE"},
        {{}, u"CREATE SEQUENCE S INCREMENT BY 1.5", "ORA-04001", u"1.5"},
        {{},
         u"CREATE SEQUENCE S START WITH 12345678901234567890123456789",
         "ORA-04003",
         u"12345678901234567890123456789"},
        {{"CREATE SEQUENCE S"}, u"ALTER SEQUENCE S START WITH 5", "ORA-02283", u"START"},
        {{"CREATE SEQUENCE S"}, u"ALTER SEQUENCE S", "ORA-02286", u""},
        {{"CREATE SEQUENCE S START WITH 5", "SELECT S.NEXTVAL FROM DUAL"},
         u"ALTER SEQUENCE S MINVALUE 6",
         "ORA-04007",
         u"S MINVALUE 6"},
        {{"CREATE SEQUENCE S MINVALUE 1 START WITH 1"},
         u"ALTER SEQUENCE S MINVALUE 1",
         "ORA-04007",
         u"S MINVALUE 1"},
        {{"CREATE SEQUENCE S MAXVALUE 10",
          "SELECT S.NEXTVAL FROM (SELECT 1 FROM DUAL UNION SELECT 2 FROM DUAL UNION SELECT 3 "
          "FROM DUAL UNION SELECT 4 FROM DUAL)"},
         u"ALTER SEQUENCE S MAXVALUE 3",
         "ORA-04009",
         u"S MAXVALUE 3"},
        {{}, u"DROP SEQUENCE NOSUCH", "ORA-02289", u"NOSUCH"},
    };
    for (const Failure& c : cases) {
        std::string statement = sjis(c.statement);
        SCOPED_TRACE(statement);
        auto fresh = sqlite::open(scratch.connectString(), "scott/tiger");
        try {
            fresh->execute("DROP SEQUENCE S", {});
        } catch (const DatabaseError&) {
        }
        for (const std::string& s : c.before)
            fresh->execute(s, {});
        EXPECT_THROW(fresh->execute(statement, {}), DatabaseError);
        std::string message = fresh->lastErrorText();
        EXPECT_NE(message.find(c.code), std::string::npos) << message;
        // A first byte of 0x80 or above means the message opens with non-ASCII (Japanese) text
        // before the error number.
        EXPECT_GE(static_cast<unsigned char>(message[0]), 0x80) << "Japanese first: " << message;
        EXPECT_EQ(fresh->lastErrorPos(),
                  c.at.empty() ? 0 : static_cast<int>(statement.find(sjis(c.at))));
    }
}

// A sequence lives in the file: another connection, now or later, goes on
// from the last number, also after a rollback; the dictionary shows it, TAB
// does not list its table; two connections taking numbers at once never get the same one.
TEST_F(SqliteSequences, NumbersAreKeptInTheFileAndNeverGivenTwice) {
    // Trace: db takes 100, other 101, db 102; the reopened db goes on at 103.
    db->execute("CREATE SEQUENCE S START WITH 100", {});
    auto other = sqlite::open(scratch.connectString(), "scott/tiger");
    EXPECT_EQ(next(*db), "100");
    EXPECT_EQ(next(*other), "101");
    EXPECT_EQ(next(*db), "102");
    db.reset();
    db = sqlite::open(scratch.connectString(), "scott/tiger");
    EXPECT_EQ(next(*db), "103");
    // A rolled-back transaction does not give its numbers back.
    db->execute("CREATE TABLE U(K NUMBER)", {});
    db->begin();
    db->execute("INSERT INTO U VALUES (S.NEXTVAL)", {});
    // Inside the transaction the two inserts take 104 and 105. The rollback undoes the rows but
    // not the numbers.
    db->execute("INSERT INTO U SELECT S.NEXTVAL FROM U", {});
    db->rollback();
    EXPECT_EQ(column(*db, "SELECT S.CURRVAL FROM DUAL"), (Numbers{"105"}));
    EXPECT_EQ(next(*other), "106");
    db->execute("DROP TABLE U", {});
    // LAST_NUMBER shows 107, the number after the last one given (106).
    EXPECT_EQ(column(*db, "SELECT SEQUENCE_NAME || ' ' || LAST_NUMBER || ' ' || CACHE_SIZE || ' ' "
                          "|| CYCLE_FLAG FROM USER_SEQUENCES"),
              (Numbers{"S 107 20 N"}));
    EXPECT_EQ(column(*db, "SELECT SEQUENCE_OWNER FROM ALL_SEQUENCES"), (Numbers{"SCOTT"}));
    // U is dropped just before this, so a zero count means the sequence's own storage is not
    // listed in TAB.
    EXPECT_EQ(column(*db, "SELECT COUNT(*) FROM TAB"), (Numbers{"0"}));
    db->execute("DROP SEQUENCE S", {});
    EXPECT_EQ(column(*db, "SELECT COUNT(*) FROM USER_SEQUENCES"), (Numbers{"0"}));
    // The other connection fails once S is dropped, even though it took numbers from S before.
    EXPECT_THROW(next(*other), DatabaseError);

    db->execute("CREATE SEQUENCE S", {});
    db->execute("CREATE TABLE T(K NUMBER)", {});
    // Each thread opens its own connection and takes 60 numbers, alternating between a DUAL SELECT
    // and an INSERT into T.
    constexpr int PerThread = 60;
    auto take = [&](std::vector<std::string>* out) {
        auto own = sqlite::open(scratch.connectString(), "scott/tiger");
        for (int k = 0; k < PerThread; ++k) {
            if (k % 2)
                out->push_back(next(*own));
            else
                own->execute("INSERT INTO T VALUES (S.NEXTVAL)", {});
        }
    };
    std::vector<std::string> first, second;
    // Each thread writes only to its own vector, so they share no container.
    std::thread a(take, &first), b(take, &second);
    a.join();
    b.join();
    std::set<long> all;
    for (const auto* list : {&first, &second})
        for (const std::string& n : *list)
            all.insert(std::stol(n));
    for (const std::string& n : column(*db, "SELECT K FROM T"))
        all.insert(std::stol(n));
    // 120 distinct numbers from a new sequence starting at 1, with the largest being 120, can only
    // be exactly 1 through 120: nothing was given twice and nothing was skipped.
    EXPECT_EQ(all.size(), 2u * PerThread);
    EXPECT_EQ(*all.rbegin(), 2 * PerThread);
}

} // namespace
