// The editor's colouring of SQL: a table of lines with the colour of every
// byte written out beneath them, multi-line states, and the comment colour
// checked against what PrepareStatement and BlankComments blank on
// generated texts with double-byte characters. CP932 data is written as
// byte escapes, since this source file is UTF-8.
#include "SqlColouring.h"
#include "StatementPreparation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tarnwick::oracle {
namespace {

// One letter per byte: '.' plain, K keyword, N number, L literal,
// C comment, B bind, T terminator, X code.
std::string colourMask(std::string_view text, const std::vector<ColourRun>& runs) {
    static constexpr char Letters[] = ".KNLCBTX";
    std::string mask(text.size(), '.');
    size_t previousEnd = 0;
    for (const ColourRun& run : runs) {
        EXPECT_GE(run.start, previousEnd) << "runs overlap or are out of order";
        EXPECT_LE(run.start + run.length, text.size());
        EXPECT_GT(run.length, 0u);
        EXPECT_GT(run.kind, 0);
        EXPECT_LT(run.kind, SqlColourCount);
        previousEnd = run.start + run.length;
        for (size_t k = run.start; k < previousEnd && k < text.size(); ++k)
            mask[k] = Letters[run.kind];
    }
    return mask;
}

std::string masked(std::string_view text) {
    return colourMask(text, colourSql(text));
}

struct MaskCase {
    const char* name;
    std::string text;
    std::string mask;
};

std::string caseName(const ::testing::TestParamInfo<MaskCase>& info) {
    return info.param.name;
}

class SqlColouringTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SqlColouringTest, ColoursEachByte) {
    EXPECT_EQ(masked(GetParam().text), GetParam().mask) << GetParam().text;
}

// "\x83\x5C" is a katakana whose trail byte is '\\', "\x83\x41" one whose
// trail byte is 'A', "\xB1" a half-width katakana.
const MaskCase Cases[] = {
    {"KeywordsInAnyCase", "select a From t WHERE x", "KKKKKK...KKKK...KKKKK.."},
    {"KeywordInsideAWordIsNot", "selected from_x xfrom", "....................."},
    {"Numbers", "a = 12 + 3.5e-2 - .5 + t1 + 1st", "....NN...NNNNNN...NN..........."},
    {"Binds", "x = :name and :1 or a := 2", "....BBBBB.KKK.BB.KK......N"},
    {"LiteralWithDoubledQuotes", "'it''s' || 'x'", "LLLLLLL....LLL"},
    {"LineCommentAfterCode", "select 1 -- note", "KKKKKK.N.CCCCCCC"},
    {"LineCommentInsideALiteral", "x = 'A--B' and", "....LLCCCCCCCC"},
    {"BlockComment", "a /* b */ select", "..CCCCCCC.KKKKKK"},
    {"SlashStarSlashIsAWholeComment", "/*/ select", "CCC.KKKKKK"},
    {"BlockCommentInsideALiteralThenTheLiteralGoesOn", "'a/*b*/c' x", "LLCCCCCLL.."},
    {"LineCommentInsideABlockComment", "/* a -- b */ select", "CCCCCCCCCCCCCCCCCCC"},
    {"QuoteInsideACommentOpensNothing", "-- it's\r\nselect", "CCCCCCC..KKKKKK"},
    {"DoubleByteTrailByteIsNoLetterOrQuote", "\x83\x41ND \x83\x5C'x' and\xB1 and",
     ".......LLL......KKK"},
    {"Terminator", "select 1\r\n /\t\r\n", "KKKKKK.N...T..."},
    {"SlashInsideABlockCommentIsNoTerminator", "/*\r\n/\r\n*/", "CC..C..CC"},
    {"LiteralRunsOverTheLineEnd", "'a\r\nb' or", "LL..LL.KK"},
    {"LineCommentKeepsAnOpenLiteralOpen", "'a -- b\r\nc' or", "LLLCCCC..LL.KK"},
};

INSTANTIATE_TEST_SUITE_P(Lines, SqlColouringTest, ::testing::ValuesIn(Cases), caseName);

TEST(SqlColouringLines, StatePassesFromLineToLine) {
    // A block comment and a literal opened on one line colour the next.
    std::vector<ColourRun> runs;
    int state = colourSqlLine("select /* open", 0, runs);
    runs.clear();
    state = colourSqlLine("still */ from 'x", state, runs);
    EXPECT_EQ(colourMask("still */ from 'x", runs), "CCCCCCCC.KKKK.LL");
    runs.clear();
    state = colourSqlLine("y' and", state, runs);
    EXPECT_EQ(colourMask("y' and", runs), "LL.KKK");
    EXPECT_EQ(state, 0);
    for (int s = 0; s < SqlLineStateCount; ++s) {
        runs.clear();
        const int next = colourSqlLine("x = \"a /* b", s, runs);
        EXPECT_GE(next, 0);
        EXPECT_LT(next, SqlLineStateCount);
    }
}

// Program code as the conversions make it: code and quotes grey, the SQL in
// the literals coloured as the SQL it extracts to.
TEST(SqlColouringLines, ColoursProgramCodeAsCode) {
    const MaskCase cases[] = {
        {"VisualBasic",
         "wStrSQL = \"\"\r\n"
         "wStrSQL = wStrSQL & \"SELECT 1 \"\r\n"
         "wStrSQL = wStrSQL & \"FROM t -- x \" ' note\r\n",
         "XXXXXXXXXXXX.."
         "XXXXXXXXXXXXXXXXXXXXXKKKKKK.N.X.."
         "XXXXXXXXXXXXXXXXXXXXXKKKK...CCCCCXXCCCCCC.."},
        {"Cpp",
         "v  = \"\";\r\n"
         "v += \"'a''b' \";\r\n",
         "XXXXXXXX.."
         "XXXXXXLLLLLL.XX.."},
        {"Ostrand", "print( \r\n\t\"SELECT \",\r\n\t\"1 \"\r\n);\r\n",
         "XXXXXXX..XXKKKKKK.XX..XXN.X..XX.."},
        {"LiteralLeftOpenRunsOn", "v = \"a\r\nselect\"\r\n", "XXXXX...KKKKKKX.."},
        {"QuotedIdentifierInSqlIsNoCode", "select \"Col\" from t", "KKKKKK.......KKKK.."},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(masked(c.text), c.mask) << c.name;
}

// Comments are coloured exactly where the statement tools blank them: on
// random texts of comment marks, quotes, slashes, words and double-byte
// characters (trail bytes '\\', 'A' and '-'-free), every byte that is not
// white space is a comment byte exactly when BlankComments, applied to the
// prepared statement as IsSelectStatement sees it, blanks it. No run splits
// a double-byte character.
TEST(SqlColouringLines, CommentsAreWhatTheToolsBlank) {
    const std::string pieces[] = {"-",  "--", "/",        "*",        "/*",   "*/", "'",
                                  "''", "a",  "or",       "1",        " ",    "\t", "\r\n",
                                  "\n", ":b", "\x83\x5C", "\x83\x41", "\xB1", "x.y"};
    std::mt19937 random(21);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 24);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % std::size(pieces)];
        text += "\r\n"; // the tools' end-of-text rules stay out of the way
        const std::string blanked = BlankComments(PrepareStatement(text));
        const std::vector<ColourRun> runs = colourSql(text);
        const std::string mask = colourMask(text, runs);
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            ASSERT_EQ(mask[i] == 'C', blanked[i] == ' ')
                << "byte " << i << " of \"" << text << "\"\nmask " << mask;
        }
        std::vector<bool> trail(text.size(), false);
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (static_cast<unsigned char>(text[i]) == 0x83) {
                trail[i + 1] = true;
                ++i;
            }
        for (const ColourRun& run : runs) {
            ASSERT_FALSE(trail[run.start]) << text;
            ASSERT_FALSE(run.start + run.length < text.size() && trail[run.start + run.length])
                << text;
        }
    }
}

} // namespace
} // namespace tarnwick::oracle
