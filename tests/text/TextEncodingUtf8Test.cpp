#include "TextEncodingUtf8.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using K = TextEncoding::Kind;

// "'日本語ｶﾅ～'" in UTF-8 and in each set.
const std::string Utf8Japanese = "'\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
                                 "\xEF\xBD\xB6\xEF\xBE\x85\xEF\xBD\x9E'";
// 𠮷, 😀, Hangul 한 and é: none of them in Shift-JIS; EUC-JP (JIS X 0212)
// has é only.
const std::string Utf8Outside = "\xF0\xA0\xAE\xB7\xF0\x9F\x98\x80\xED\x95\x9C\xC3\xA9";

TEST(TextEncodingUtf8, EachSetToUtf8AndBack) {
    struct Case {
        K kind;
        std::string bytes;       // Utf8Japanese + Utf8Outside in the set
        std::string outsideBack; // what Utf8Outside becomes there
    };
    const Case cases[] = {
        {K::ShiftJis, "'\x93\xFA\x96\x7B\x8C\xEA\xB6\xC5\x81\x60'", "????"},
        {K::Utf8, Utf8Japanese, Utf8Outside},
        {K::EucJp, "'\xC6\xFC\xCB\xDC\xB8\xEC\x8E\xB6\x8E\xC5\xA1\xC1'", "???\x8F\xAB\xB1"},
    };
    for (const Case& c : cases) {
        TextEncoding set(c.kind);
        SCOPED_TRACE(std::string(set.name()));
        EXPECT_EQ(toUtf8(set, c.bytes), Utf8Japanese);
        EXPECT_EQ(fromUtf8(set, Utf8Japanese + Utf8Outside), c.bytes + c.outsideBack);
        // Never more than maxFromUtf8 says, for the whole text and for its
        // last character alone (é takes 3 bytes in EUC-JP, 2 in UTF-8).
        for (std::string utf8 : {Utf8Japanese + Utf8Outside, std::string("\xC3\xA9")}) {
            std::string room(utf8.size() * 4, '\0');
            size_t written = writeFromUtf8(set, room.data(), utf8);
            EXPECT_LE(written, maxFromUtf8(set, utf8.size()));
            EXPECT_EQ(room.substr(0, written), fromUtf8(set, utf8));
        }
    }
}

TEST(TextEncodingUtf8, AnyBytesSurviveTheRoundTrip) {
    const std::string samples[] = {
        "lone \x80 and \xFF, cut \xE6\x97",
        "EUC stray \x8E\x41 \xA1 and Shift-JIS lead at end \x93",
        std::string("nul \0 here", 10),
    };
    for (K kind : {K::ShiftJis, K::Utf8, K::EucJp, K::Latin1})
        for (const std::string& bytes : samples) {
            TextEncoding set(kind);
            EXPECT_EQ(fromUtf8(set, toUtf8(set, bytes)), bytes) << set.name();
        }
}

TEST(TextEncodingUtf8, OffsetsMapBackToTheCharacterStart) {
    // "a日b" then 𠮷 (UTF-8 only), then "c".
    struct Case {
        K kind;
        std::string bytes;
        std::vector<std::pair<size_t, size_t>> utf8ToSet;
    };
    const Case cases[] = {
        {K::ShiftJis,
         "a\x93\xFA"
         "bc",
         {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 3}, {5, 4}, {9, 5}}},
        {K::EucJp,
         "a\xC6\xFC"
         "bc",
         {{0, 0}, {1, 1}, {3, 1}, {4, 3}, {5, 4}, {6, 5}}},
        {K::Utf8,
         "a\xE6\x97\xA5"
         "b\xF0\xA0\xAE\xB7"
         "c",
         {{0, 0}, {2, 1}, {3, 1}, {4, 4}, {5, 5}, {8, 5}, {9, 9}, {10, 10}, {99, 10}}},
    };
    for (const Case& c : cases)
        for (auto [utf8, expected] : c.utf8ToSet)
            EXPECT_EQ(offsetFromUtf8(TextEncoding(c.kind), c.bytes, utf8), expected)
                << TextEncoding(c.kind).name() << " at " << utf8;
}

} // namespace
} // namespace tarnwick
