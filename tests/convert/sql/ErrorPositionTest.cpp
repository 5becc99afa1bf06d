// The error token that a server error position selects, and the column of an
// "ORA-06550" message. CP932 data is written as byte escapes, since this
// source file is UTF-8.
#include "ErrorPosition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace tarnwick::oracle {
namespace {

// Each case gives a signed start so that negative and past-the-end starts can be tested; selection
// is the start and length expected from errorTokenSelection, and its length is also what
// errorTokenLength must return.
struct TokenCase {
    const char* name;
    std::string text;
    std::int64_t start;
    TokenSelection selection;
};

class ErrorTokenTest : public ::testing::TestWithParam<TokenCase> {};

// Both functions run on the same case, so the length-only call has to agree with the selection's
// length for every start, including starts that are clamped.
TEST_P(ErrorTokenTest, SelectsTokenForwardFromStart) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(errorTokenSelection(c.text, c.start), c.selection);
    EXPECT_EQ(errorTokenLength(c.text, c.start), c.selection.length);
}

const std::string Dualx = "SELECT * FROM DUALX";
// "-- 日本語" line before the statement; 表 (0x95 0x5C) holds a backslash byte.
const std::string JapaneseFirst = "-- \x93\xfa\x96\x7b\x8c\xea\r\nSELECT * FROM \x95\x5cX WHERE";

// Traced on Dualx (19 bytes): start 14 lands on DUALX, which runs to the end of the text, so the
// length is 5; start 16 is inside that word and gives the last 3 bytes; start 25 is clamped to 19
// with length 0; start -1 selects {0, 0}.
const TokenCase TokenCases[] = {
    {"MisspeltTableName", Dualx, 14, {14, 5}},
    {"SeparatorAtStart", Dualx, 6, {6, 0}},
    {"StartAtEnd", Dualx, 19, {19, 0}},
    {"StartBeyondEndIsClamped", Dualx, 25, {19, 0}},
    {"NegativeStartReadsNothing", Dualx, -1, {0, 0}},
    {"TokenStartsMidWord", Dualx, 16, {16, 3}},
    {"TokenStopsBeforeLineEnd", "SELECT A\r\nFROM T", 7, {7, 1}},
    {"DoubleByteTokenAfterJapaneseLine", JapaneseFirst, 25, {25, 3}},
    {"TokenEndsInsideNothingButSeparator", "SELECT \x83\x65\x81\x5b\x83\x75\x83\x8b;", 7, {7, 8}},
    {"QuotesArePartOfToken", "WHERE A = 'X'", 10, {10, 3}},
    {"EmptyText", "", 0, {0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ErrorTokenTest, ::testing::ValuesIn(TokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The separator set must hold exactly 13 bytes, and each one placed between "AB" and "C" ends the
// token after 2 bytes; in the last check, '_', '$', '#', '"' and '=' are no separators, so all 9
// bytes form one token.
TEST(ErrorTokenSeparators, EachOfThirteenEndsToken) {
    ASSERT_EQ(TokenSeparators.size(), 13u);
    for (char separator : TokenSeparators) {
        const std::string text = std::string("AB") + separator + "C";
        EXPECT_EQ(errorTokenLength(text, 0), 2u) << "separator " << int(separator);
    }
    EXPECT_EQ(errorTokenLength("A_B$#\"C=D", 0), 9u);
}

struct ColumnCase {
    const char* name;
    std::string text;
    std::int32_t column;
};

class ParseErrorColumnTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ParseErrorColumnTest, TakesThirdDigitRun) {
    EXPECT_EQ(ParseErrorColumn(GetParam().text), GetParam().column);
}

// With text before the code, as in RunsCountFromStartOfText, the runs are 1, 2 and 06550, so the
// third run gives 6550. Leading zeros are dropped, and a run too large for a 32-bit int saturates
// at its maximum rather than throwing.
const ColumnCase ColumnCases[] = {
    {"MessageWithFurtherLines",
     "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'XNULL' must be declared\n"
     "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored",
     7},
    {"ColumnEndsText", "ORA-06550: line 12, column 345", 345},
    {"LeadingZeros", "ORA-06550: line 1, column 0007:", 7},
    {"RunsCountFromStartOfText", "step 1 of 2: ORA-06550: line 3, column 9", 6550},
    {"JapaneseTextBefore", "\x83\x47\x83\x89\x81\x5b ORA-06550: line 2, column 9", 9},
    {"LargestColumn", "ORA-06550: line 1, column 2147483647",
     std::numeric_limits<std::int32_t>::max()},
    {"HugeRunSaturates", "ORA-06550: line 1, column 99999999999999999999999999",
     std::numeric_limits<std::int32_t>::max()},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseErrorColumnTest, ::testing::ValuesIn(ColumnCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Any text with fewer than three digit runs, the empty text among them, throws
// std::invalid_argument.
TEST(ParseErrorColumnFailure, FewerThanThreeRunsThrow) {
    EXPECT_THROW(ParseErrorColumn(""), std::invalid_argument);
    EXPECT_THROW(ParseErrorColumn("no digits at all"), std::invalid_argument);
    EXPECT_THROW(ParseErrorColumn("ORA-06550: line 1"), std::invalid_argument);
}

} // namespace
} // namespace tarnwick::oracle
