// The SQLite engine in each client character set: statements, bound values,
// names, values, messages and error positions in the session's set, the
// database itself holding UTF-8 whatever set wrote it.
#include "ScratchDatabase.h"
#include "SqliteConnection.h"
#include "SqliteEngine.h"

#include <gtest/gtest.h>

using namespace tarnwick::oracle;
using tarnwick::TextEncoding;
using K = TextEncoding::Kind;

namespace {

const K Sets[] = {K::ShiftJis, K::Utf8, K::EucJp};

// 𠮷 (beyond the BMP), 😀, é, Hangul 한: none of them in Shift-JIS; EUC-JP
// holds é only.
const std::u16string Outside = u"𠮷😀é한";

class SqliteClientSet : public ::testing::Test {
protected:
    std::unique_ptr<EngineConnection> open(K kind) {
        return sqlite::open(scratch.connectString(), "scott/tiger", TextEncoding(kind));
    }

    std::string single(EngineConnection& db, const std::string& sql,
                       const BoundValues& values = {}) {
        auto result = db.openQuery(sql, values);
        EXPECT_FALSE(result->eof()) << sql;
        return result->eof() ? std::string() : result->value(0).bytes;
    }

    ScratchDatabase scratch;
};

TEST_F(SqliteClientSet, ErrorPositionsCountBytesOfTheTextAsSent) {
    scratch.exec("CREATE TABLE 社員(番号 INTEGER, 名前 TEXT)");
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string token; // at the reported position, and in the message
    };
    const Case cases[] = {
        {"after Japanese text", u"SELECT '漢字' FROM /* 表 */ 社員表", u"社員表"},
        {"Japanese column", u"SELECT 名前, 番号X FROM 社員", u"番号X"},
        {"after half-width kana", u"SELECT 'ｶﾀｶﾅ', NOSUCHF(1) FROM DUAL", u"NOSUCHF"},
        {"syntax error after Japanese", u"SELECT '日本語' FROMM DUAL", u"DUAL"},
        {"rewritten text before it", u"SELECT SYSDATE, '日' || NOSUCH FROM DUAL", u"NOSUCH"},
        {"after 𠮷", u"SELECT '𠮷野家' AS A, NOSUCH FROM DUAL", u"NOSUCH"},
        {"after emoji and é", u"SELECT 'é😀' || 'x', NOSUCH FROM DUAL", u"NOSUCH"},
        {"named with é", u"SELECT * FROM CAFÉ", u"CAFÉ"},
        {"named with 𠮷", u"SELECT * FROM 𠮷野家", u"𠮷野家"},
    };
    for (K kind : Sets) {
        TextEncoding set(kind);
        auto db = open(kind);
        for (const Case& c : cases) {
            // A text the set cannot hold is not one its user can send.
            if (set.roundTrip(c.text) != c.text)
                continue;
            SCOPED_TRACE(std::string(set.name()) + ": " + c.name);
            std::string text = set.encode(c.text);
            std::string token = set.encode(c.token);
            db->resetError();
            try {
                db->openQuery(text, {});
                ADD_FAILURE() << "no error";
            } catch (const DatabaseError& error) {
                EXPECT_EQ(error.messageEncoding(), set);
            }
            int pos = db->lastErrorPos();
            ASSERT_GE(pos, 0);
            ASSERT_LE(static_cast<size_t>(pos), text.size());
            EXPECT_EQ(text.substr(static_cast<size_t>(pos), token.size()), token);
            if (c.token != u"DUAL") {
                EXPECT_NE(db->lastErrorText().find(token), std::string::npos)
                    << db->lastErrorText();
            }
        }
    }
}

TEST_F(SqliteClientSet, TextRoundTripsAsFarAsTheSetHoldsIt) {
    const std::u16string japanese = u"日本語ｶﾅ～";
    for (K kind : Sets) {
        TextEncoding set(kind);
        SCOPED_TRACE(std::string(set.name()));
        auto db = open(kind);
        db->execute("CREATE TABLE T" + std::to_string(static_cast<int>(kind)) + "(A VARCHAR2(40))",
                    {});
        std::string table = "T" + std::to_string(static_cast<int>(kind));
        std::string text = set.encode(japanese + Outside);
        // As a literal and as a bound value; back through value(), through
        // the counted rows and past the memory limit into the spill file.
        db->execute("INSERT INTO " + table + " VALUES ('" + text + "')", {});
        db->execute("INSERT INTO " + table + " VALUES (:1)", {text});
        dynamic_cast<sqlite::SqliteConnection&>(*db).setResultMemoryLimit(0);
        auto result = db->openQuery(
            "SELECT A AS \"" + set.encode(u"列𠮷") + "\" FROM " + table + " WHERE A = :1", {text});
        EXPECT_EQ(result->fieldName(0), set.encode(u"列𠮷"));
        EXPECT_EQ(result->recordCount(), 2);
        std::vector<CellView> cells;
        for (int row = 0; row < 2; ++row, result->moveNext()) {
            result->readRow(cells);
            EXPECT_EQ(std::string(cells[0].bytes), text);
        }
        // What the set cannot hold was '?' before it reached the database.
        EXPECT_EQ(set.decode(text), set.roundTrip(japanese + Outside));
    }
}

// The database holds UTF-8 whichever set wrote it: another set's session
// reads it as far as its set goes, the rest as '?' (as an Oracle client
// does), and its names and history too.
TEST_F(SqliteClientSet, SessionsOfOtherSetsReadWhatTheirSetHolds) {
    auto utf8 = open(K::Utf8);
    const std::string create = "CREATE TABLE \"𠮷野家\"(\"é\" VARCHAR2(10))";
    utf8->execute(create, {});
    utf8->execute("CREATE TABLE 店(名前 VARCHAR2(20))", {});
    utf8->execute("INSERT INTO 店 VALUES ('牛丼😀é')", {});
    EXPECT_EQ(single(*utf8, "SELECT TNAME FROM TAB WHERE TNAME = :1", {"𠮷野家"}), "𠮷野家");
    EXPECT_EQ(single(*utf8, "SELECT COLUMN_NAME FROM COLS WHERE TABLE_NAME = :1", {"𠮷野家"}), "é");
    EXPECT_EQ(single(*utf8, "SELECT SQL_TEXT FROM SYS.V_$SQLAREA WHERE SQL_TEXT = :1", {create}),
              create);

    for (K kind : {K::ShiftJis, K::EucJp}) {
        TextEncoding set(kind);
        SCOPED_TRACE(std::string(set.name()));
        auto other = open(kind);
        std::string like = set.encode(u"%野家");
        EXPECT_EQ(single(*other, "SELECT TNAME FROM TAB WHERE TNAME LIKE :1", {like}),
                  set.encode(u"?野家"));
        EXPECT_EQ(single(*other, "SELECT COLUMN_NAME FROM COLS WHERE TABLE_NAME LIKE :1", {like}),
                  set.encode(u"é"));
        EXPECT_EQ(single(*other, set.encode(u"SELECT 名前 FROM 店")), set.encode(u"牛丼😀é"));
    }
}

} // namespace
