// PrepareStatement, BlankComments and IsSelectStatement as tables of cases,
// plus BlankComments checked against a position-by-position transcription of
// its rules on generated texts. CP932 data is written as byte escapes, since
// this source file is UTF-8.
#include "StatementPreparation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tarnwick::oracle {
namespace {

// Makes n spaces, so an expected text can state the width of a blanked stretch as a count.
std::string blanks(size_t n) {
    return std::string(n, ' ');
}

struct TextCase {
    const char* name;
    std::string text;
    std::string expected;
};

std::string caseName(const ::testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

class PrepareStatementTest : public ::testing::TestWithParam<TextCase> {};

// Besides the expected text, every case checks that the output has the input's length, so each
// byte of the prepared text sits at the same offset as in the input.
TEST_P(PrepareStatementTest, GivesOneLineOfTheSameLength) {
    const std::string prepared = PrepareStatement(GetParam().text);
    EXPECT_EQ(prepared, GetParam().expected);
    EXPECT_EQ(prepared.size(), GetParam().text.size());
}

// Line comments and line breaks become blanks, while block comments, the terminator and tabs stay.
// In the first case, " -- one" is 7 bytes and the CRLF is 2, which makes the 9 blanks. A lone LF
// does not end a line comment, so "-- a\nB\r\n" blanks 8 bytes, up to C.
const TextCase PrepareCases[] = {
    {"CommentAndLineEndBecomeBlanks", "SELECT 1 -- one\r\nFROM DUAL",
     "SELECT 1" + blanks(9) + "FROM DUAL"},
    {"CommentToEndOfText", "SELECT 1 --x", "SELECT 1" + blanks(4)},
    {"OnlyCommentMark", "--", "  "},
    {"SingleMinusAtEnd", "A-", "A-"},
    {"LoneLfDoesNotEndComment", "-- a\nB\r\nC", blanks(8) + "C"},
    {"CommentMarkInsideLiteral", "WHERE A = 'A--B'\r\nX", "WHERE A = 'A" + blanks(6) + "X"},
    {"BlockCommentAndTerminatorStay", "SELECT /* c */ 1;\r\n/", "SELECT /* c */ 1;  /"},
    {"TabsStay", "\tSELECT\t1", "\tSELECT\t1"},
    {"OnlyLineBreaksAndBlanks", "\r\n \r\n\n", blanks(6)},
    {"CommentAfterCommentLine", "-- a\r\n-- b\r\nX", blanks(12) + "X"},
    {"DoubleByteTextOutsideCommentsStays", "SELECT '\x83\x5c\x95\x5c'\r\nFROM \x95\x5c",
     "SELECT '\x83\x5c\x95\x5c'  FROM \x95\x5c"},
    {"DoubleByteTextInCommentIsBlanked", "A -- \x93\xfa\x96\x7b\x8c\xea\r\nB",
     "A" + blanks(12) + "B"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, PrepareStatementTest, ::testing::ValuesIn(PrepareCases), caseName);

class BlankCommentsTest : public ::testing::TestWithParam<TextCase> {};

// Unlike PrepareStatement, BlankComments also blanks block comments and tabs, but it never
// examines the last byte and keeps the last two bytes of a comment that runs to the end.
TEST_P(BlankCommentsTest, BlanksCommentsAndLineBreaks) {
    const std::string cleaned = BlankComments(GetParam().text);
    EXPECT_EQ(cleaned, GetParam().expected);
}

// Traced on "A --xyz" (7 bytes): the comment starts at byte 3, and blanking stops before byte 6,
// so "yz" stays. In "A --" the mark is the last two bytes and nothing is blanked. In "A\r\n" the
// final LF is never examined and stays.
const TextCase BlankCases[] = {
    {"LineCommentUpToLineBreak", "A -- c\r\nB", "A" + blanks(7) + "B"},
    {"LoneLfEndsLineComment", "-- a\nB", blanks(5) + "B"},
    {"LineCommentToEndKeepsLastTwoBytes", "A --xyz", "A    yz"},
    {"TextEndingInCommentMarkKeepsIt", "A --", "A --"},
    {"BlockComment", "A/* x */B", "A" + blanks(7) + "B"},
    {"BlockCommentOverLines", "/* a\r\nb */C\r\nD", blanks(10) + "C  D"},
    {"SlashStarSlashIsWholeComment", "/*/ X", blanks(4) + "X"},
    {"ClosingSlashOpensNoComment", "/* */*x", blanks(5) + "*x"},
    {"UnterminatedBlockKeepsLastTwoBytes", "/* SELECT", blanks(7) + "CT"},
    {"BlockCommentMarkAtEnd", "A /*", "A /*"},
    {"LineCommentInsideBlock", "/* -- */X", blanks(8) + "X"},
    {"BlockAfterLineComment", "-- a\r\n/* b */C", blanks(13) + "C"},
    {"TabsAndLineBreaksBecomeBlanks", "A\tB\r\nC", "A B  C"},
    {"LastByteNeverExamined", "A\r\n", "A \n"},
    {"FinalTabStays", "A\t", "A\t"},
    {"OneByte", "\n", "\n"},
    {"Empty", "", ""},
    {"DoubleByteInCommentBlanked", "-- \x83\x5c\r\nX", blanks(7) + "X"},
    {"DoubleByteOutsideStays", "\x95\x5c/*\x83\x5c*/\x83\x7c\r\n;",
     "\x95\x5c" + blanks(6) + "\x83\x7c  ;"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BlankCommentsTest, ::testing::ValuesIn(BlankCases), caseName);

// The rules as written, position by position (1-based i, L the length),
// against which the scanner is checked on many generated texts.
std::string blankCommentsByRule(std::string s) {
    // Because the loop runs only while i < L, the last byte is never examined, and an empty text
    // skips the loop entirely, so L - 1 is never computed at zero.
    const size_t L = s.size();
    auto at = [&](size_t i) -> char& { return s[i - 1]; };
    for (size_t i = 1; i < L; ++i) {
        // The line-comment loop leaves i on the CR or LF that ended it, or on byte L - 1. The
        // checks below then run on that same byte in the same pass, which is how the break after a
        // comment becomes a blank.
        if (at(i) == '-' && at(i + 1) == '-')
            for (; i < L - 1 && at(i) != '\n' && at(i) != '\r'; ++i)
                at(i) = ' ';
        if (at(i) == '/' && at(i + 1) == '*') {
            for (; i < L - 1 && !(at(i) == '*' && at(i + 1) == '/'); ++i)
                at(i) = ' ';
            if (at(i) == '*' && at(i + 1) == '/')
                at(i) = at(i + 1) = ' ';
        }
        // Tabs and line breaks become blanks only before the last byte, which is why "A\t" keeps
        // its tab.
        if (at(i) == '\n' || at(i) == '\r' || at(i) == '\t')
            at(i) = ' ';
    }
    return s;
}

// The fixed seed makes any failure repeat from run to run; rounds alternate between the two
// alphabets, and lengths range from 0 to 99, so the empty text is included.
TEST(BlankCommentsRules, ScannerAgreesWithRulesOnGeneratedTexts) {
    // Sparse comment marks give the long runs that the scanner takes a
    // block at a time; dense ones give comments at every kind of boundary.
    const std::string alphabets[] = {"-/*\r\n\t A\x83\x5c", "ABCDEFGHIJKLMNOP\r\n\t -/*,\x83\x5c"};
    std::mt19937 random(20240607);
    for (int round = 0; round < 20000; ++round) {
        const std::string& alphabet = alphabets[round % 2];
        std::string text(random() % 100, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        ASSERT_EQ(BlankComments(text), blankCommentsByRule(text)) << "text: " << text;
    }
}

struct SelectCase {
    const char* name;
    std::string text;
    bool isQuery;
};

class IsSelectStatementTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(IsSelectStatementTest, LooksAtFirstSixBytesAfterCleaning) {
    // The callers pass the prepared statement.
    EXPECT_EQ(IsSelectStatement(PrepareStatement(GetParam().text)), GetParam().isQuery);
}

const SelectCase SelectCases[] = {
    {"LowerCase", "select * from emp", true},
    {"MixedCase", "sElEcT 1 FROM DUAL", true},
    {"AfterBlanksLineEndAndTab", "  \r\n\tSELECT 1 FROM DUAL", true},
    {"AfterLineCommentLine", "-- list\r\nSELECT 1 FROM DUAL", true},
    {"AfterBlockCommentOnSameLine", "/* list */ SELECT 1 FROM DUAL", true},
    {"AfterControlByte", "\x01SELECT 1", true},
    {"SelectedCountsAsSelect", "SELECTED", true},
    {"ExactlySixBytes", "SELECT", true},
    {"Update", "UPDATE EMP SET SAL = 1", false},
    {"InParentheses", "(SELECT 1 FROM DUAL)", false},
    {"With", "WITH A AS (SELECT 1 FROM DUAL) SELECT * FROM A", false},
    {"PlSqlBlock", "BEGIN NULL; END;", false},
    {"FiveBytes", "SELEC", false},
    {"Empty", "", false},
    {"OnlyLineBreaksAndBlanks", "\r\n  \r\n", false},
    {"UnterminatedCommentEndingInSelect", "/*SELECT", false},
    {"DoubleByteBeforeSelectIsNotSkipped", "\x81\x81SELECT 1", false},
    {"FullWidthSelectIsNoQuery", "\x82\x72\x82\x64\x82\x6b\x82\x64\x82\x62\x82\x73", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, IsSelectStatementTest, ::testing::ValuesIn(SelectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text that was not prepared first is a query too: the comment line, the block comment that spans
// lines and the tab are all passed over before the keyword.
TEST(IsSelectStatementArgument, UnpreparedTextWithCommentLineIsQueryToo) {
    EXPECT_TRUE(IsSelectStatement("-- a\r\n/* b\r\n */\tselect 1"));
}

} // namespace
} // namespace tarnwick::oracle
