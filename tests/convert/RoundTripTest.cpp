// Generated code extracted again: every style gives back the SQL lines, each
// with the generator's added blank and a CR LF, after the empty line of the
// header; Ostrand adds its last element and the line of the closing
// parenthesis. SQL text that looks like a comment must survive inside the
// literals.
#include "CodeGenerator.h"
#include "SqlExtraction.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::convert {
namespace {

struct RoundTripCase {
    const char* name;
    std::string sql;
    std::string extracted;        // from Visual Basic and C++ code
    std::string extractedOstrand; // from Ostrand code
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

std::string roundTrip(CodeStyle style, std::string_view sql) {
    const Conversion code = generateCode(style, sql, "wStrSQL");
    EXPECT_FALSE(code.refused) << code.text;
    const Conversion back = extractSql(code.text);
    EXPECT_FALSE(back.refused) << back.text;
    return back.text;
}

TEST_P(RoundTripTest, VisualBasic) {
    EXPECT_EQ(roundTrip(CodeStyle::VisualBasic, GetParam().sql), GetParam().extracted);
}

TEST_P(RoundTripTest, Cpp) {
    EXPECT_EQ(roundTrip(CodeStyle::Cpp, GetParam().sql), GetParam().extracted);
}

TEST_P(RoundTripTest, Ostrand) {
    EXPECT_EQ(roundTrip(CodeStyle::Ostrand, GetParam().sql), GetParam().extractedOstrand);
}

const RoundTripCase RoundTripCases[] = {
    {"TwoLines", "SELECT *\r\nFROM EMP", "\r\nSELECT * \r\nFROM EMP \r\n",
     "\r\nSELECT * \r\nFROM EMP \r\n\r\n"},
    {"TwoLinesFinalLineEnd", "SELECT *\r\nFROM EMP\r\n", "\r\nSELECT * \r\nFROM EMP \r\n",
     "\r\nSELECT * \r\nFROM EMP \r\n \r\n\r\n"},
    {"Empty", "", "\r\n", "\r\n \r\n\r\n"},
    {"BlankLinesFoldIntoNextLine", "A  \r\n\r\n\t\r\n  B", "\r\nA \r\n\t  B \r\n",
     "\r\nA \r\n\t  B \r\n\r\n"},
    {"CommentLikeSqlAndShiftJis",
     "SELECT '\x83\x5c' -- it's // x\r\nFROM \x95\x5c\x83\x7c WHERE A = '\x81\x5b'",
     "\r\nSELECT '\x83\x5c' -- it's // x \r\nFROM \x95\x5c\x83\x7c WHERE A = '\x81\x5b' \r\n",
     "\r\nSELECT '\x83\x5c' -- it's // x \r\nFROM \x95\x5c\x83\x7c WHERE A = '\x81\x5b' \r\n\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RoundTripTest, ::testing::ValuesIn(RoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarnwick::convert
