// extractSql(): what survives of program code, comment handling, and
// refusal of text that is bare SQL already. CP932 data is written as byte
// escapes, since this source file is UTF-8.
#include "SqlExtraction.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::convert {
namespace {

// One case: the program code handed to extractSql and the exact text it must return unrefused.
struct ExtractionCase {
    const char* name;
    std::string code;
    std::string sql;
};

class ExtractionTest : public ::testing::TestWithParam<ExtractionCase> {};

// Every listed case must come back unrefused, with text equal byte for byte, so a missing or extra
// line end fails the case.
TEST_P(ExtractionTest, KeepsLiteralsAndLineEnds) {
    const Conversion result = extractSql(GetParam().code);
    EXPECT_FALSE(result.refused) << result.text;
    EXPECT_EQ(result.text, GetParam().sql);
}

// Code outside literals vanishes but its line ends stay. For example, "x = \"A\" & y;
// (z)\r\nfoo(1, 2)\r\n\"B\"" keeps A, both CR LF pairs and B, giving "A\r\n\r\nB".
const ExtractionCase ExtractionCases[] = {
    {"CodeOutsideLiteralsLeavesOnlyLineEnds", "x = \"A\" & y; (z)\r\nfoo(1, 2)\r\n\"B\"",
     "A\r\n\r\nB"},
    {"DoubledQuoteVanishesAndLiteralGoesOn", "s = \"a\"\"b\" & \"\"\"c\"\r\n", "abc\r\n"},
    {"CommentMarksInsideLiteralAreText", "s = \"WHERE A = 'x' // y\"\r\n",
     "WHERE A = 'x' // y\r\n"},
    {"ApostropheCommentAfterCode", "s = \"A\" ' note \"B\"\r\nt = \"C\"\r\n", "A\r\nC\r\n"},
    {"SlashCommentAfterCode", "s += \"A\"; // note \"B\"\r\ns += \"C\";\r\n", "A\r\nC\r\n"},
    {"CommentLineAndBlankLinesLeaveOneLineEnd",
     "s = \"A\"\r\n' comment \"x\"\r\n\r\n\r\ns = \"B\"\r\n", "A\r\n\r\nB\r\n"},
    {"CommentAtEndWithoutLineEnd", "s = \"A\"\r\ns = \"B\" ' last \"C\"", "A\r\nB"},
    {"SlashCommentAtEndWithoutLineEnd", "s = \"A\" //", "A"},
    {"CommentEndedByLoneLf", "s = \"A\" 'c\nx \"B\"", "A\nB"},
    {"CommentEndedByLoneCr", "'c\r\"A\"", "\rA"},
    {"CommentResumesAtLastTwoBytesOfLineEndRun", "'c\n\n\n\"A\"", "\n\nA"},
    {"SingleSlashIsDropped", "a / b \"A\" /\"B\" /", "AB"},
    {"LiteralLeftOpenRunsOverLineEnds", "s = \"A\r\nfoo 'x' // y\r\nbar\" & \"B\"\r\n' c\r\n",
     "A\r\nfoo 'x' // y\r\nbarB\r\n\r\n"},
    {"LiteralLeftOpenToEnd", "s = \"A\r\nB", "A\r\nB"},
    {"QuotedIdentifierInBareSql", "SELECT \"Col\" FROM T\r\nWHERE X = 1", "Col\r\n"},
    {"EmptyLiteralsGiveEmptyOutput", "\"\"", ""},
    // Trail bytes 0x5C (backslash) and 0x7C (bar) are no escape and no mark.
    {"ShiftJisTrailBytesPassUntouched",
     "s = \"\x83\x5c\x95\x5c\x81\x5b\x83\x7c\" ' \x83\x5c\r\n\x95\x5c = \"\x83\x5c\"\r\n",
     "\x83\x5c\x95\x5c\x81\x5b\x83\x7c\r\n\x83\x5c\r\n"},
    {"BackslashBeforeQuoteClosesLiteral", "s = \"a\\\" b \"c\"", "a\\c"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExtractionTest, ::testing::ValuesIn(ExtractionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text that extractSql must turn down rather than extract from.
struct RefusalCase {
    const char* name;
    std::string text;
};

class ExtractionRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A refusal reuses the text field for the Japanese message, so callers must check refused before
// treating text as SQL.
TEST_P(ExtractionRefusalTest, TextWithoutQuoteIsRefused) {
    const Conversion result = extractSql(GetParam().text);
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.text, "既にSQLのみの可能性があります");
}

// None of these has a double quote outside a comment; by contrast, QuotedIdentifierInBareSql above
// is not refused, because its "Col" counts as a literal.
const RefusalCase RefusalCases[] = {
    {"Empty", ""},
    {"BareSql", "SELECT *\r\nFROM EMP\r\nWHERE NAME = '\x83\x5c'"},
    {"CommentOnly", "' comment // more\r\n"},
};

// A default string_view has a null pointer and size zero; it must be refused just as "" is.
TEST(ExtractionNullView, IsRefusedLikeEmptyText) {
    EXPECT_TRUE(extractSql(std::string_view()).refused);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractionRefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarnwick::convert
