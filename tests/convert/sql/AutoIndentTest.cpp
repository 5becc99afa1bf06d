// AutoIndentSql: the cleaning pass it shares with statement preparation,
// then a line break and TAB after every comma. CP932 data is written as
// byte escapes, since this source file is UTF-8.
#include "AutoIndent.h"

#include "StatementPreparation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tarnwick::dictionary {
namespace {

std::string blanks(size_t n) {
    return std::string(n, ' ');
}

struct IndentCase {
    const char* name;
    std::string text;
    std::string expected;
};

class AutoIndentSqlTest : public ::testing::TestWithParam<IndentCase> {};

TEST_P(AutoIndentSqlTest, BreaksAfterEveryCommaOfCleanedText) {
    EXPECT_EQ(AutoIndentSql(GetParam().text), GetParam().expected);
}

const IndentCase IndentCases[] = {
    {"Empty", "", ""},
    {"OneLineFeedIsNotExamined", "\n", "\n"},
    {"OneComma", ",", ",\r\n\t"},
    {"BlankAfterCommaStays", "A, B", "A,\r\n\t B"},
    {"FunctionArgumentsOnOwnLines", "SELECT F(1,2,3) FROM T", "SELECT F(1,\r\n\t2,\r\n\t3) FROM T"},
    {"CommaInLiteralBreaks", "WHERE A IN ('x,y')", "WHERE A IN ('x,\r\n\ty')"},
    {"CommaInBlockCommentGone", "A /* , */ B", "A" + blanks(9) + "B"},
    {"CommaInLineCommentGone", "A -- x,y\r\nB", "A" + blanks(9) + "B"},
    {"LineCommentMarkInLiteral", "'a--b', C\r\nD", "'a" + blanks(9) + "D"},
    {"BlockCommentBeforeComma", "A/* x */,B", "A" + blanks(7) + ",\r\n\tB"},
    {"LineBreaksAndTabsFlatten", "SELECT A,\r\n\tB\r\nFROM T", "SELECT A,\r\n\t   B  FROM T"},
    {"CommentToEndKeepsLastTwoBytes", "A --x", "A  -x"},
    {"TextEndingInCommentMark", "A,--", "A,\r\n\t--"},
    {"TrailingCrLfEndsInBlankAndLf", "A,B\r\n", "A,\r\n\tB \n"},
    {"LowerCaseStays", "select a,b from t", "select a,\r\n\tb from t"},
    // 氏名 and a literal with ソ and 表 (0x5C trail bytes) and a comma.
    {"ShiftJisPassesThrough", "SELECT \x8e\x81\x96\xbc, '\x83\x5c,\x95\x5c' FROM \x95\x5c",
     "SELECT \x8e\x81\x96\xbc,\r\n\t '\x83\x5c,\r\n\t\x95\x5c' FROM \x95\x5c"},
    {"ShiftJisCommentBlanked", "A, -- \x83\x5c\x95\x5c\r\nB", "A,\r\n\t" + blanks(10) + "B"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AutoIndentSqlTest, ::testing::ValuesIn(IndentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The reformatter writes its output into the buffer that holds the cleaned
// text, in blocks; checked against a plain byte loop on generated texts,
// comma-dense and comma-free, long enough for the block path.
TEST(AutoIndentSqlGenerated, AgreesWithBreakingCleanedTextByteByByte) {
    const std::string alphabets[] = {",,,,A-/*\r\n ",
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ ,\r\n\t-/\x83\x5c"};
    std::mt19937 random(4242);
    for (int round = 0; round < 5000; ++round) {
        const std::string& alphabet = alphabets[round % 2];
        std::string text(random() % 200, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        std::string expected;
        for (char c : oracle::BlankComments(text)) {
            expected += c;
            if (c == ',')
                expected += "\r\n\t";
        }
        ASSERT_EQ(AutoIndentSql(text), expected) << "text: " << text;
    }
}

} // namespace
} // namespace tarnwick::dictionary
