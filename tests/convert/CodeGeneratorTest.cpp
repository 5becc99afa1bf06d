// generateCode(): the code each style builds around SQL lines, the handling
// of blank lines, trims and CR bytes, and refusal of text with a quote. CP932
// data is written as byte escapes, since this source file is UTF-8.
#include "CodeGenerator.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::convert {
namespace {

struct GeneratorCase {
    const char* name;
    CodeStyle style;
    std::string sql;
    std::string variableName;
    std::string code;
};

class GeneratorTest : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(GeneratorTest, BuildsCode) {
    const GeneratorCase& c = GetParam();
    const Conversion result = generateCode(c.style, c.sql, c.variableName);
    EXPECT_FALSE(result.refused) << result.text;
    EXPECT_EQ(result.text, c.code);
}

constexpr CodeStyle VB = CodeStyle::VisualBasic;
constexpr CodeStyle Cpp = CodeStyle::Cpp;
constexpr CodeStyle Ostrand = CodeStyle::Ostrand;

const GeneratorCase GeneratorCases[] = {
    // Two SQL lines, without and with a final line end.
    {"VbTwoLines", VB, "SELECT *\r\nFROM EMP", "wStrSQL",
     "wStrSQL = \"\"\r\n"
     "wStrSQL = wStrSQL & \"SELECT * \"\r\n"
     "wStrSQL = wStrSQL & \"FROM EMP \"\r\n"},
    {"VbTwoLinesFinalLineEnd", VB, "SELECT *\r\nFROM EMP\r\n", "wStrSQL",
     "wStrSQL = \"\"\r\n"
     "wStrSQL = wStrSQL & \"SELECT * \"\r\n"
     "wStrSQL = wStrSQL & \"FROM EMP \"\r\n"},
    {"CppTwoLines", Cpp, "SELECT *\r\nFROM EMP", "wStrSQL",
     "wStrSQL  = \"\";\r\n"
     "wStrSQL += \"SELECT * \";\r\n"
     "wStrSQL += \"FROM EMP \";\r\n"},
    {"CppTwoLinesFinalLineEnd", Cpp, "SELECT *\r\nFROM EMP\r\n", "wStrSQL",
     "wStrSQL  = \"\";\r\n"
     "wStrSQL += \"SELECT * \";\r\n"
     "wStrSQL += \"FROM EMP \";\r\n"},
    {"OstrandTwoLines", Ostrand, "SELECT *\r\nFROM EMP", "wStrSQL",
     "print( \r\n"
     "\t\"SELECT * \",\r\n"
     "\t\"FROM EMP \"\r\n"
     ");\r\n"},
    {"OstrandFinalLineEndGivesBlankLastElement", Ostrand, "SELECT *\r\nFROM EMP\r\n", "wStrSQL",
     "print( \r\n"
     "\t\"SELECT * \",\r\n"
     "\t\"FROM EMP \",\r\n"
     "\t\" \"\r\n"
     ");\r\n"},
    {"OstrandTrailingBlankLinesGiveOneBlankLastElement", Ostrand, "A\r\n \t\r\n\r\n  ", "v",
     "print( \r\n\t\"A \",\r\n\t\" \"\r\n);\r\n"},

    // Empty text: header alone, or Ostrand's blank element.
    {"VbEmpty", VB, "", "wStrSQL", "wStrSQL = \"\"\r\n"},
    {"CppEmpty", Cpp, "", "wStrSQL", "wStrSQL  = \"\";\r\n"},
    {"OstrandEmpty", Ostrand, "", "wStrSQL", "print( \r\n\t\" \"\r\n);\r\n"},
    {"VbOnlyBlankLines", VB, "\r\n \t\r\n ", "s", "s = \"\"\r\n"},

    // Blank lines vanish; their blanks and tabs start the next literal.
    {"BlankLineBytesMoveToNextLine", VB, "A\r\n\r\n \t\r\n  B\t \r\nC", "s",
     "s = \"\"\r\n"
     "s = s & \"A \"\r\n"
     "s = s & \" \t  B \"\r\n"
     "s = s & \"C \"\r\n"},
    {"OstrandBlankLineBytesMoveToLastElement", Ostrand, "A\r\n\t\r\n B", "v",
     "print( \r\n\t\"A \",\r\n\t\"\t B \"\r\n);\r\n"},
    // Trailing bytes <= 0x20 go, leading ones and inner tabs stay.
    {"TrimsOnlyTrailingLowBytes", Cpp, "\x01\tA\tB \x1f\x01\r\n", "s",
     "s  = \"\";\r\ns += \"\x01\tA\tB \";\r\n"},
    // CR is dropped wherever it stands; LF alone ends a line.
    {"CrDroppedEverywhere", VB, "A\rB\r\r\nC\nD", "s",
     "s = \"\"\r\ns = s & \"AB \"\r\ns = s & \"C \"\r\ns = s & \"D \"\r\n"},
    {"CrDroppedFromBlankLineBytes", VB, " \r \r\nA", "s", "s = \"\"\r\ns = s & \"  A \"\r\n"},
    {"SingleQuotesAndBackslashesUnchanged", Cpp, "WHERE A = 'x\\y' -- z\\", "s",
     "s  = \"\";\r\ns += \"WHERE A = 'x\\y' -- z\\ \";\r\n"},
    {"ShiftJisPassesUntouched", VB, "SELECT '\x83\x5c\x95\x5c' FROM \x83\x7c\x81\x5b\r\n", "s",
     "s = \"\"\r\ns = s & \"SELECT '\x83\x5c\x95\x5c' FROM \x83\x7c\x81\x5b \"\r\n"},
    {"VariableNameUsedUnchanged", Cpp, "A", "m_sql(0)",
     "m_sql(0)  = \"\";\r\nm_sql(0) += \"A \";\r\n"},
    {"OstrandIgnoresVariableName", Ostrand, "A", "m_sql", "print( \r\n\t\"A \"\r\n);\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GeneratorTest, ::testing::ValuesIn(GeneratorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A default string_view (null data) is the empty text, as the caller may
// hand one over for an empty editor.
TEST(GeneratorNullView, GivesSameCodeAsEmptyText) {
    for (CodeStyle style : {VB, Cpp, Ostrand}) {
        const Conversion fromNull = generateCode(style, std::string_view(), "s");
        EXPECT_FALSE(fromNull.refused);
        EXPECT_EQ(fromNull.text, generateCode(style, "", "s").text);
    }
}

struct RefusalCase {
    const char* name;
    CodeStyle style;
    const char* message;
};

class GeneratorRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GeneratorRefusalTest, TextWithQuoteIsRefused) {
    const Conversion result = generateCode(GetParam().style, "SELECT \"X\"\r\nFROM T", "s");
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.text, GetParam().message);
}

TEST_P(GeneratorRefusalTest, SecondRunRefusesItsOwnOutput) {
    const Conversion first = generateCode(GetParam().style, "SELECT 1\r\nFROM DUAL", "s");
    ASSERT_FALSE(first.refused);
    const Conversion second = generateCode(GetParam().style, first.text, "s");
    EXPECT_TRUE(second.refused);
    EXPECT_EQ(second.text, GetParam().message);
}

const RefusalCase RefusalCases[] = {
    {"VisualBasic", VB, "既にVisual Basicコードの可能性があります"},
    {"Cpp", Cpp, "既にC++コードの可能性があります"},
    {"Ostrand", Ostrand, "既にOstrandコードの可能性があります"},
};

INSTANTIATE_TEST_SUITE_P(Styles, GeneratorRefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarnwick::convert
