// SQLite's messages reach the user in Japanese with SQLite's own words kept:
// the common errors provoked on a real database, the rarer ones given as
// SQLite words them, and the texts that are left as they are.
#include "SqliteMessages.h"
#include "ScratchDatabase.h"
#include "SqliteEngine.h"

#include <gtest/gtest.h>

using namespace tarnwick::oracle;

namespace {

std::string utf8(std::u8string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

TEST(SqliteMessages, CommonErrorsAreJapaneseWithSqlitesWords) {
    ScratchDatabase scratch;
    scratch.exec("CREATE TABLE P(ID INTEGER PRIMARY KEY);"
                 "CREATE TABLE T(K NUMBER(4) UNIQUE, N VARCHAR2(10) NOT NULL, "
                 "C NUMBER(4) CHECK (C > 0), P INTEGER REFERENCES P(ID));"
                 "INSERT INTO P VALUES(1); INSERT INTO T VALUES(1, 'a', 1, 1);");
    auto db = sqlite::open(scratch.connectString(), "scott/tiger");
    db->execute("PRAGMA foreign_keys = ON", {});
    std::string manyTerms = "SELECT 1 FROM DUAL";
    for (int k = 0; k < 600; ++k)
        manyTerms += " UNION ALL SELECT 1 FROM DUAL";
    struct Case {
        const char* statement;
        std::u16string japanese;
        const char* english;
    };
    const Case cases[] = {
        {"SELECT * FROM NOPE", u"表またはビューが存在しません（", "no such table: NOPE"},
        {"SELECT NOPE FROM DUAL", u"列が存在しません（", "no such column: NOPE"},
        {"SELECT NOPEF(1) FROM DUAL", u"関数が存在しません（", "no such function: NOPEF"},
        {"SELECT 1 FROMM DUAL", u"構文に誤りがあります（", "syntax error"},
        {"SELECT 1 FROM", u"文が途中で終わっています（", "incomplete input"},
        {"INSERT INTO T VALUES(1, 'b', 1, 1)", u"一意制約に違反しました（",
         "UNIQUE constraint failed: T.K"},
        {"INSERT INTO T VALUES(2, NULL, 1, 1)", u"NOT NULL制約に違反しました（",
         "NOT NULL constraint failed: T.N"},
        {"INSERT INTO T VALUES(3, 'c', -1, 1)", u"チェック制約に違反しました（",
         "CHECK constraint failed"},
        {"INSERT INTO T VALUES(4, 'd', 1, 99)", u"外部キー制約に違反しました（",
         "FOREIGN KEY constraint failed"},
        {"INSERT INTO P VALUES('x')", u"データ型が一致しません（", "datatype mismatch"},
        {manyTerms.c_str(), u"項目が多すぎます（", "too many terms in compound SELECT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        db->resetError();
        EXPECT_THROW(db->execute(c.statement, {}), DatabaseError);
        std::string text = db->lastErrorText();
        EXPECT_EQ(text.rfind(tarnwick::cp932::encode(c.japanese), 0), 0u) << text;
        EXPECT_NE(text.find(c.english), std::string::npos) << text;
    }
}

TEST(SqliteMessages, RarerErrorsAndTextsLeftAlone) {
    struct Case {
        const char* message;
        std::u8string_view expected;
    };
    const Case cases[] = {
        {"database is locked", u8"データベースがロックされています（database is locked）。"},
        {"attempt to write a readonly database",
         u8"読み取り専用のデータベースには書き込めません（attempt to write a readonly "
         u8"database）。"},
        {"database or disk is full", u8"ディスクに空きがありません（database or disk is full）。"},
        {"parser stack overflow", u8"文が複雑すぎます（parser stack overflow）。"},
        {"too many terms in ORDER BY clause",
         u8"項目が多すぎます（too many terms in ORDER BY clause）。"},
        {"near \"FROMM\": syntax error",
         u8"構文に誤りがあります（near \"FROMM\": syntax error）。"},
        // Constraint texts are told apart before the general one.
        {"NOT NULL constraint failed: T.N",
         u8"NOT NULL制約に違反しました（NOT NULL constraint failed: T.N）。"},
        {"constraint failed", u8"制約に違反しました（constraint failed）。"},
        // Any other SQLite text still gets a Japanese sentence.
        {"some new error", u8"データベースでエラーが発生しました（some new error）。"},
        // The program's own Japanese texts and Oracle-style texts stand.
        {"日付書式の引用符が閉じていません。", u8"日付書式の引用符が閉じていません。"},
        {"ORA-01843: not a valid month", u8"ORA-01843: not a valid month"},
        {"", u8""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(sqlite::japaneseMessage(c.message), utf8(c.expected));
    }
}

} // namespace
