#include "Cp932Utf8.h"
#include "Cp932.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnwick;

namespace {

// "A", テ (2 bytes; 3 in UTF-8), 0x80 (no character: an escape, 3 in UTF-8),
// ｱ (half-width, 1 byte; 3 in UTF-8), § (2 bytes; 2 in UTF-8), and a lead
// byte cut off at the end (an escape, 3 in UTF-8).
const std::string Mixed = "A\x83\x65\x80\xB1\x81\x98\x83";

} // namespace

TEST(Cp932Utf8, OffsetsMapToTheStartOfTheCharacterHoldingThem) {
    ASSERT_EQ(cp932::toUtf8(Mixed).size(), 15u);
    struct Case {
        std::string_view cp932;
        size_t utf8, expected;
    };
    const Case cases[] = {
        {Mixed, 0, 0},  {Mixed, 1, 1},  {Mixed, 2, 1},    {Mixed, 3, 1}, // テ
        {Mixed, 4, 3},  {Mixed, 6, 3},                                   // escaped 0x80
        {Mixed, 7, 4},  {Mixed, 9, 4},                                   // ｱ
        {Mixed, 10, 5}, {Mixed, 11, 5},                                  // §
        {Mixed, 12, 7}, {Mixed, 14, 7},                                  // escaped lead byte
        {Mixed, 15, 8}, {Mixed, 16, 8}, {Mixed, 1000, 8},                // end and past it
        {"", 0, 0},     {"", 3, 0},     {"abc", 2, 2},    {"abc", 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp932::cp932OffsetOf(c.cp932, c.utf8), c.expected)
            << "offset " << c.utf8 << " of " << c.cp932.size() << " bytes";
}

TEST(Cp932Utf8, ConvertsJapaneseBothWays) {
    const std::string cp932 = "SELECT \x83\x65\x83\x58\x83\x67 FROM X"; // テスト
    const std::string utf8 = "SELECT \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 FROM X";
    EXPECT_EQ(cp932::toUtf8(cp932), utf8);
    EXPECT_EQ(cp932::toCp932(utf8), cp932);
    // "FROM" starts at UTF-8 byte 17, CP932 byte 14; ス at 10 and 9.
    EXPECT_EQ(cp932::cp932OffsetOf(cp932, 17), 14u);
    EXPECT_EQ(cp932::cp932OffsetOf(cp932, 10), 9u);
    std::string appended = "x";
    cp932::appendCp932(appended, utf8);
    EXPECT_EQ(appended, "x" + cp932);
    // Runs of ASCII longer than the eight bytes copied at a time, cut at
    // every length around a non-ASCII character.
    const std::string longer = std::string(21, 'a') + "\x83\x65" + std::string(9, 'b') + "\x80";
    for (size_t n = 0; n <= longer.size(); ++n) {
        const std::string part = longer.substr(0, n);
        EXPECT_EQ(cp932::toCp932(cp932::toUtf8(part)), part) << n;
    }
}

TEST(Cp932Utf8, AnyOneOrTwoBytesComeBackAsTheUtf16CodecGivesThem) {
    for (unsigned lead = 0; lead < 0x100; ++lead) {
        const std::string one(1, static_cast<char>(lead));
        ASSERT_EQ(cp932::toCp932(cp932::toUtf8(one)), one) << lead;
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            const std::string two = {static_cast<char>(lead), static_cast<char>(trail)};
            // Equal to the bytes themselves but for the codes of characters
            // with two codes.
            ASSERT_EQ(cp932::toCp932(cp932::toUtf8(two)), cp932::encode(cp932::decode(two)))
                << lead << " " << trail;
        }
    }
}

TEST(Cp932Utf8, MalformedOrUnencodableUtf8BecomesQuestionMarks) {
    struct Case {
        const char* name;
        std::string utf8, cp932;
    };
    const Case cases[] = {
        {"cut sequence", "a\xE3\x83", "a??"},
        {"stray continuation byte", "\x80z", "?z"},
        {"overlong two bytes", "\xC0\xAF", "??"},
        {"overlong three bytes", "\xE0\x80\xAF", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"encoded surrogate", "\xED\xA0\x80", "?"},
        {"emoji",
         "a\xF0\x9F\x98\x80"
         "b",
         "a?b"},
        {"hangul", "\xED\x95\x9C", "?"},
        {"one-way yen sign", "\xC2\xA5", "\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp932::toCp932(c.utf8), c.cp932) << c.name;
}
