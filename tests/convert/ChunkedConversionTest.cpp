// SqlExtractor and CodeGenerator fed a text in pieces: every way of cutting
// it must give the bytes of the whole-text conversion, so the state carried
// from one piece to the next (literal, lone slash, comment, line-end run,
// cut line, blank-line bytes) is exercised at every byte. Each piece's
// output is taken away and `out` cleared, as the tool does. CP932 data is
// written as byte escapes, since this source file is UTF-8.
#include "CodeGenerator.h"
#include "FeedInPieces.h"
#include "SqlExtraction.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace tarnwick::convert {
namespace {

using test::feedInPieces;

// One byte per piece (the empty text gets no feed at all, only finish()),
// then every cut into two pieces, empty ones at either end included.
// `makeScan` gives a new scan object each time.
template <class MakeScan>
void expectEveryCutGives(const MakeScan& makeScan, std::string_view text,
                         const std::string& whole) {
    {
        auto scan = makeScan();
        std::string all;
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            scan.feed(text.substr(i, 1), out);
            all += out;
            out.clear();
        }
        scan.finish(out);
        EXPECT_TRUE(all + out == whole) << "byte by byte: " << ::testing::PrintToString(all + out);
    }
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        auto scan = makeScan();
        const std::string pieces = feedInPieces(scan, text, {cut});
        EXPECT_TRUE(pieces == whole)
            << "cut at " << cut << ": " << ::testing::PrintToString(pieces);
    }
}

struct ChunkCase {
    const char* name;
    std::string text;
};

void PrintTo(const ChunkCase& c, std::ostream* os) {
    *os << c.name;
}

class ChunkedExtractionTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkedExtractionTest, EveryCutGivesWholeTextResult) {
    const Conversion whole = extractSql(GetParam().text);
    ASSERT_FALSE(whole.refused);
    expectEveryCutGives([] { return SqlExtractor(); }, GetParam().text, whole.text);
}

// Once finished, the object converts a second text as a new one would.
TEST_P(ChunkedExtractionTest, StartsAnewAfterFinish) {
    SqlExtractor extractor;
    std::string first;
    extractor.feed("s = \"A", first);
    extractor.finish(first);
    EXPECT_EQ(feedInPieces(extractor, GetParam().text, {}), extractSql(GetParam().text).text);
}

const ChunkCase ExtractionCases[] = {
    {"CommentThenRunOfCrLf", "s = \"A\" ' c \"x\"\r\n\r\n\r\ns = \"B\"\r\n"},
    {"CommentThenRunOfLf", "'c\n\n\n\"A\"\n"},
    {"CommentRunReachesEnd", "s = \"A\" 'c\r\n\r\n"},
    {"CommentEndedByLoneCr", "x //c\r\"A\" 'd\r"},
    {"SlashCommentsAndLoneSlashes", "s += \"A\"; // \"B\"\r\ns += \"C\" / 2 /\"D\"/"},
    {"CommentRunsToEnd", "s = \"A\"\r\n' last \"C\""},
    {"LiteralHoldsLineEndsAndCommentMarks", "s = \"A\r\nfoo 'x' // y\r\n\" & \"B\"\r\n"},
    {"DoubledQuotesShiftJisAndOpenLiteral",
     "s = \"\x83\x5c\"\"\x95\x5c\" ' \x83\x5c\r\n\x95\x7c = \"\x81\x5b\r\n\x83\x7c"},
    {"GeneratedCode", "wStrSQL = \"\"\r\n"
                      "wStrSQL = wStrSQL & \"SELECT '\x83\x5c' -- it's // x \"\r\n"
                      "' \x95\x5c\r\n"
                      "wStrSQL = wStrSQL & \" \tFROM T \"\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChunkedExtractionTest, ::testing::ValuesIn(ExtractionCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StyleName {
    CodeStyle style;
    const char* name;
};

const StyleName Styles[] = {
    {CodeStyle::VisualBasic, "VisualBasic"},
    {CodeStyle::Cpp, "Cpp"},
    {CodeStyle::Ostrand, "Ostrand"},
};

class ChunkedGeneratorTest : public ::testing::TestWithParam<std::tuple<ChunkCase, StyleName>> {};

TEST_P(ChunkedGeneratorTest, EveryCutGivesWholeTextResult) {
    const auto& [c, style] = GetParam();
    const Conversion whole = generateCode(style.style, c.text, "v");
    ASSERT_FALSE(whole.refused);
    expectEveryCutGives([&] { return CodeGenerator(style.style, "v"); }, c.text, whole.text);
}

TEST_P(ChunkedGeneratorTest, StartsAnewAfterFinish) {
    const auto& [c, style] = GetParam();
    CodeGenerator generator(style.style, "v");
    std::string first;
    generator.feed("A\r\n \t", first);
    generator.finish(first);
    EXPECT_EQ(feedInPieces(generator, c.text, {}), generateCode(style.style, c.text, "v").text);
}

const ChunkCase GeneratorCases[] = {
    {"CrLfLines", "SELECT *\r\nFROM EMP\r\n"},
    {"BlankLineBytesMoveOn", "A\r\n\r\n \t\r\n  B\t \r\nC"},
    {"CrInsideLines", "A\rB\r\r\nC\nD"},
    {"CrInBlankLine", " \r \r\nA"},
    {"ShiftJisAndTrailingBlankLine", "SELECT '\x83\x5c\x95\x5c' -- \x81\x5b \r\n\t\r\n"},
    {"TrailingBlanksWithoutLineEnd", "A\r\n \t\r\n\r\n  "},
    {"LowBytesTrimmedAtLineEnd", "\x01\tA\tB \x1f\x01\r\nC"},
    {"Empty", ""},
    {"OneLineWithoutLineEnd", "A"},
    {"OnlyLineEnd", "\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChunkedGeneratorTest,
                         ::testing::Combine(::testing::ValuesIn(GeneratorCases),
                                            ::testing::ValuesIn(Styles)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace tarnwick::convert
