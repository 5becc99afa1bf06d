// Oracle's number text from digits, as both engines write it: positional
// up to 40 digits either side, an exponent beyond, and the one difference
// between the engines, the zero before the point.
#include "NumberText.h"

#include <gtest/gtest.h>

using namespace tarnwick::oracle;

namespace {

// Checks appendNumberDigits, which writes a value given as a digit string, a point position and a
// sign in Oracle's number text, once with the zero before the point and once without. Values stay
// positional up to 40 digits on either side of the point and take an exponent beyond that. The two
// forms differ only when the value is below one.
struct Case {
    const char* name;
    const char* digits;
    long point;
    bool negative;
    const char* withZero;    // ZeroBeforePoint::Written
    const char* withoutZero; // ZeroBeforePoint::Omitted
};

// The point counts how many digits stand before the decimal point, and it may exceed the digit
// count or go below zero. With "15" and a point of 41, the value is 0.15 times ten to the 41st,
// which is 1.5E+40. With "1" and a point of -41, 41 zeros come after the point, so the value is
// 1E-42. An empty digit string is zero and prints "0" in both forms.
const Case cases[] = {
    {"zero", "", 0, false, "0", "0"},
    {"whole", "42", 2, false, "42", "42"},
    {"trailing zeros of a whole number", "1", 4, true, "-1000", "-1000"},
    {"point inside the digits", "12345", 3, false, "123.45", "123.45"},
    {"one half", "5", 0, false, "0.5", ".5"},
    {"negative small fraction", "12", -3, true, "-0.00012", "-.00012"},
    {"40 integer digits stay positional", "1", 40, false,
     "1000000000000000000000000000000000000000", "1000000000000000000000000000000000000000"},
    {"41 integer digits take an exponent", "15", 41, false, "1.5E+40", "1.5E+40"},
    {"40 leading fraction zeros stay positional", "1", -40, false,
     "0.00000000000000000000000000000000000000001", ".00000000000000000000000000000000000000001"},
    {"41 leading fraction zeros take an exponent", "1", -41, true, "-1E-42", "-1E-42"},
    {"one-digit exponent written with two", "123", 45, false, "1.23E+44", "1.23E+44"},
    {"three-digit exponent", "7", 126, false, "7E+125", "7E+125"},
};

TEST(NumberText, WritesDigitsAsOracleDoes) {
    for (const Case& c : cases) {
        // The "x" already in the string shows that the digits are appended after existing text
        // rather than replacing it.
        std::string written = "x";
        appendNumberDigits(c.digits, c.point, c.negative, ZeroBeforePoint::Written, written);
        EXPECT_EQ(written, std::string("x") + c.withZero) << c.name;
        std::string omitted;
        appendNumberDigits(c.digits, c.point, c.negative, ZeroBeforePoint::Omitted, omitted);
        EXPECT_EQ(omitted, c.withoutZero) << c.name;
    }
}

} // namespace
