// The pure parts of the Oracle engine: value text forms, type codes, the
// FOR UPDATE scan, library candidates.
#include "OciValues.h"
#include "ForUpdateScan.h"
#include "OciDouble.h"
#include "OciLibrary.h"
#include "Value.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarnwick::oracle;
using namespace tarnwick::oracle::oci;

namespace {

std::string numberText(std::string bytes) {
    std::string vnu(1, static_cast<char>(bytes.size()));
    vnu += bytes;
    std::string out;
    appendNumberText(vnu, out);
    return out;
}

TEST(OciValues, NumbersInTheDocumentedInternalFormat) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"zero", "\x80", "0"},
        {"five", "\xC1\x06", "5"},
        {"hundred", "\xC2\x02", "100"},
        {"eight digits", "\xC4\x0D\x23\x39\x4F", "12345678"},
        {"negative eight digits", "\x3B\x59\x43\x2D\x17\x66", "-12345678"},
        {"one half", "\xC0\x33", "0.5"},
        {"minus one half", "\x3F\x33\x66", "-0.5"},
        {"fraction", "\xC2\x02\x18\x2E", "123.45"},
        {"small fraction", "\xBF\x02", "0.0001"},
        {"positive infinity", "\xFF\x65", "~"},
        {"digit out of range", "\xC1\x70", "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberText(c.bytes), c.text) << c.name;
    std::string out;
    appendNumberText(std::string_view("\x05\xC1", 2), out);
    EXPECT_EQ(out, "?") << "length byte beyond the buffer";
}

TEST(OciValues, NumbersSurviveTheDoublesEncoding) {
    const char* texts[] = {"0",      "1",       "-1",      "42",
                           "-0.5",   "123.45",  "0.00012", "-98765.4321",
                           "1E+45",  "1.5E+45", "2.5E-45", "99999999999999999999999999999999999999",
                           "1000000"};
    for (const char* text : texts) {
        std::string out;
        appendNumberText(ocidouble::encodeNumber(text), out);
        EXPECT_EQ(out, text);
    }
}

TEST(OciValues, DatesDoublesAndTypeCodes) {
    std::string date;
    appendDateText(std::string("\x78\x7C\x02\x1D\x18\x3C\x3C", 7), date);
    EXPECT_EQ(date, "2024-02-29 23:59:59");
    std::string number;
    appendDoubleText(1.5e20, number);
    EXPECT_EQ(number, "1.5E+20");
    number.clear();
    appendDoubleText(0.1, number);
    EXPECT_EQ(number, "0.1");

    struct Case {
        ub2 type;
        int precision, scale, code;
    } cases[] = {
        {SQLT_NUM, 10, 0, typecode::LongInteger}, {SQLT_NUM, 0, -127, typecode::Double},
        {SQLT_NUM, 126, -127, typecode::Double},  {SQLT_NUM, 8, 2, typecode::Double},
        {SQLT_NUM, 5, -2, typecode::LongInteger}, {SQLT_IBDOUBLE, 0, 0, typecode::Double},
        {SQLT_DAT, 0, 0, typecode::Date},         {SQLT_TIMESTAMP, 0, 6, typecode::Date},
        {SQLT_CHR, 0, 0, typecode::Text},         {SQLT_AFC, 0, 0, typecode::Text},
        {SQLT_CLOB, 0, 0, typecode::Text},        {SQLT_LNG, 0, 0, typecode::Text},
        {SQLT_BIN, 0, 0, typecode::LongBinary},   {SQLT_LBI, 0, 0, typecode::LongBinary},
        {SQLT_BLOB, 0, 0, typecode::LongBinary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeCodeOf(c.type, c.precision, c.scale), c.code) << c.type << "," << c.scale;
}

TEST(OciValues, ForUpdateOutsideLiteralsAndComments) {
    struct Case {
        const char* name;
        const char* text;
        bool locks;
    } cases[] = {
        {"plain", "SELECT * FROM T FOR UPDATE", true},
        {"lower case, of column", "select a from t for update of a nowait", true},
        {"comment between", "SELECT * FROM T FOR /* x */ UPDATE", true},
        {"in a literal", "SELECT 'FOR UPDATE' FROM T", false},
        {"in a line comment", "SELECT * FROM T -- FOR UPDATE\r\n", false},
        {"in a quoted name", "SELECT \"FOR UPDATE\" FROM T", false},
        {"word parts", "SELECT XFOR UPDATEX FROM T", false},
        // 0x83 0x46 is a katakana whose second byte reads 'F'.
        {"double-byte second byte", "SELECT \x83\x46OR UPDATE FROM T", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectsForUpdate(c.text), c.locks) << c.name;
}

TEST(OciLibraryNames, SearchOrder) {
    EXPECT_EQ(candidateNames("/x/double.so", "/opt/oracle"),
              std::vector<std::string>{"/x/double.so"});
    // The system's names alone, then the same under ORACLE_HOME.
    const auto plain = candidateNames(nullptr, nullptr);
    const auto withHome = candidateNames("", "/opt/oracle");
    ASSERT_EQ(withHome.size(), 2 * plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), withHome.begin()));
#if defined(_WIN32)
    EXPECT_EQ(plain, std::vector<std::string>{"oci.dll"});
    EXPECT_EQ(withHome[1], "/opt/oracle\\bin\\oci.dll");
#else
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain.front(), "libclntsh.so");
    EXPECT_EQ(plain[1], "libclntsh.so.23.1");
    EXPECT_EQ(plain.back(), "libclntsh.so.11.1");
    EXPECT_EQ(withHome[7], "/opt/oracle/lib/libclntsh.so");
#endif
}

} // namespace
