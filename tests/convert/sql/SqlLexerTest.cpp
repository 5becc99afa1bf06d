// The tokens a statement is cut into: each case lists the tokens that are
// neither blank nor comment, as kind:text, and every case checks that the
// tokens cover the text without gaps.
#include "SqlLexer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::sql {
namespace {

// Maps a token kind to the letter used in the expected strings; every kind not listed prints as X,
// and in the cases that letter marks punctuation such as '.', '(' and ')'.
std::string kindName(TokenKind kind) {
    switch (kind) {
    case TokenKind::String:
        return "S";
    case TokenKind::QuotedName:
        return "Q";
    case TokenKind::Number:
        return "N";
    case TokenKind::Word:
        return "W";
    case TokenKind::Parameter:
        return "P";
    case TokenKind::Operator:
        return "O";
    default:
        return "X";
    }
}

// Each token must start where the previous one ended, and the last one must end at the text's
// size, so the lexer leaves no gaps. Tokens that isTrivia accepts count for coverage but are left
// out; the rest are joined by single spaces as kind:text.
std::string described(std::string_view text) {
    std::string out;
    size_t at = 0;
    for (const Token& t : lexSql(text)) {
        EXPECT_EQ(t.start, at) << "gap before a token";
        at = t.end();
        if (isTrivia(t))
            continue;
        out += (out.empty() ? "" : " ") + kindName(t.kind) + ":" +
               std::string(text.substr(t.start, t.length));
    }
    EXPECT_EQ(at, text.size());
    return out;
}

TEST(SqlLexer, CutsStatementsIntoTokens) {
    struct Case {
        const char* name;
        std::string text;
        std::string tokens;
    };
    const Case cases[] = {
        {"doubled quote stays inside the literal", "'it''s' || x", "S:'it''s' O:|| W:x"},
        {"comment markers inside a literal", "'a--b /* c' - 1", "S:'a--b /* c' O:- N:1"},
        {"line comment ends at the line break", "a -- b 'c\n+ d", "W:a O:+ W:d"},
        {"unterminated block comment runs to the end", "a /* b", "W:a"},
        {"unterminated literal runs to the end", "x = 'abc", "W:x O:= S:'abc"},
        {"quoted names of three kinds", "\"A \"\"B\" `c` [d e]", "Q:\"A \"\"B\" Q:`c` Q:[d e]"},
        {"Japanese name is one word", "\xE7\xA4\xBE\xE5\x93\xA1_1.\xE5\x90\x8D",
         "W:\xE7\xA4\xBE\xE5\x93\xA1_1 X:. W:\xE5\x90\x8D"},
        {"numbers with fraction and exponent", "1.5e-3 .5 7. 2E5x", "N:1.5e-3 N:.5 N:7. N:2E5 W:x"},
        {"operators of two bytes", "a<=b<>c!=d||e", "W:a O:<= W:b O:<> W:c O:!= W:d O:|| W:e"},
        {"parameters", ":1 + :name + ?", "P::1 O:+ P::name O:+ P:?"},
        {"outer join marker", "a.b(+)", "W:a X:. W:b X:( O:+ X:)"},
        {"word characters of Oracle names", "EMP$#1 _x", "W:EMP$#1 W:_x"},
    };
    // SCOPED_TRACE adds the case name to any failure, since the whole table runs inside one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(described(c.text), c.tokens);
    }
}

// sameWord folds the case of ASCII letters only: the non-ASCII pair differs in bytes above 0x7F
// and compares unequal, and a word never matches a shorter one that it starts with.
TEST(SqlLexer, WordsCompareInAsciiCase) {
    EXPECT_TRUE(sameWord("SelecT", "SELECT"));
    EXPECT_FALSE(sameWord("SELECTS", "SELECT"));
    EXPECT_FALSE(sameWord("\xC3\xA9", "\xC3\x89"));
}

} // namespace
} // namespace tarnwick::sql
