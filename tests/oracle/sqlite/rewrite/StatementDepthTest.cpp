// Deeply nested statements on the SQLite engine: the rewriter follows up to
// 1000 levels of parentheses and 1000 operators in one chain, refuses more
// with a Japanese message at the first construct past the limit, and never
// ends the program, however deep or unbalanced the text.
#include "ScratchDatabase.h"
#include "SqliteEngine.h"

#include <gtest/gtest.h>

using namespace tarnwick::oracle;

namespace {

std::string repeat(std::string_view piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t k = 0; k < times; ++k)
        out += piece;
    return out;
}

std::string nested(size_t depth, size_t closed) {
    return "SELECT " + repeat("(", depth) + "1" + repeat(")", closed) + " FROM DUAL";
}

std::string chain(size_t operators) {
    return "SELECT 1" + repeat(" + 1", operators) + " FROM DUAL";
}

TEST(StatementDepth, DeepStatementsAreRefusedOrRunNeverFatal) {
    ScratchDatabase scratch;
    auto db = sqlite::open(scratch.connectString(), "scott/tiger");
    const std::string refusedNesting = sjis(u"1000 段を超える括弧の入れ子");
    const std::string refusedChain = sjis(u"1000 個を超える演算子の続く式");
    const size_t firstTooDeep = std::string("SELECT ").size() + 1000; // the 1001st "("
    struct Case {
        const char* name;
        std::string text;
        std::string message; // expected in the error text; empty: the query runs
        size_t position;     // of the error, when one is expected and known
    };
    const size_t anywhere = std::string::npos;
    const Case cases[] = {
        {"shallow nesting runs", nested(40, 40), "", 0},
        // SQLite's parser gives up long before the rewriter's limit.
        {"at the limit: SQLite's own refusal", nested(1000, 1000), sjis(u"文が複雑すぎます"),
         anywhere},
        {"one past the limit", nested(1001, 1001), refusedNesting, firstTooDeep},
        {"30,000 levels", nested(30'000, 30'000), refusedNesting, firstTooDeep},
        {"a million levels", nested(1'000'000, 1'000'000), refusedNesting, firstTooDeep},
        {"a million unclosed", nested(1'000'000, 0), refusedNesting, firstTooDeep},
        {"closed more than opened", nested(10, 1'000'000), "", anywhere},
        {"a chain at the limit", chain(1000), sjis(u"複雑すぎます"), anywhere},
        {"a chain past the limit", chain(1001), refusedChain,
         std::string("SELECT 1").size() + 1000 * 4 + 1},
        {"a million signs", "SELECT " + repeat("- ", 1'000'000) + "1 FROM DUAL", "", anywhere},
        {"a million CASE", "SELECT " + repeat("CASE WHEN ", 1'000'000) + "1 FROM DUAL", "",
         anywhere},
        {"a million ORDER BY", "SELECT 1 FROM DUAL " + repeat("ORDER BY ", 1'000'000), "",
         anywhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->resetError();
        if (c.message.empty() && c.position == 0) {
            auto result = db->openQuery(c.text, {});
            EXPECT_EQ(result->value(0).bytes, "1");
            continue;
        }
        EXPECT_THROW(db->openQuery(c.text, {}), DatabaseError);
        EXPECT_NE(db->lastErrorText().find(c.message), std::string::npos)
            << db->lastErrorText().substr(0, 200);
        ASSERT_GE(db->lastErrorPos(), 0);
        EXPECT_LE(static_cast<size_t>(db->lastErrorPos()), c.text.size());
        if (c.position != anywhere) {
            EXPECT_EQ(static_cast<size_t>(db->lastErrorPos()), c.position);
        }
    }
    // The connection works on after each of them.
    EXPECT_EQ(db->openQuery("SELECT 2 FROM DUAL", {})->value(0).bytes, "2");
}

} // namespace
