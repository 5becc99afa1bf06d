// Saving keeps the bytes of lines the user did not edit, in every set: the
// duplicate codes of Shift-JIS and EUC-JP, bytes no set decodes and each
// line's own line end.
#include "UntouchedBytes.h"

#include <gtest/gtest.h>
#include <random>

namespace tarnwick {
namespace {

using K = TextEncoding::Kind;

const K AllSets[] = {K::ShiftJis, K::Utf8,        K::EucJp, K::Latin1,
                     K::Latin9,   K::Windows1252, K::Ascii};

// The EUC-JP codes (two bytes, or 8F and two) that the set writes back in
// another code: characters with more than one.
std::string eucJpDuplicates(size_t& twoByte, size_t& threeByte) {
    TextEncoding euc(K::EucJp);
    std::string all;
    twoByte = threeByte = 0;
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail)
            for (std::string code : {std::string{char(lead), char(trail)},
                                     std::string{'\x8F', char(lead), char(trail)}})
                if (euc.decode(code).size() == 1 && canonicalBytes(code, euc) != code) {
                    ++(code.size() == 2 ? twoByte : threeByte);
                    all += code + " ";
                }
    return all;
}

// Each case: a text that the set writes back in other bytes, read in and
// saved unedited.
TEST(UntouchedBytes, UneditedTextIsWrittenAsRead) {
    size_t twoByte = 0, threeByte = 0;
    std::string euc = eucJpDuplicates(twoByte, threeByte);
    EXPECT_EQ(twoByte, 9u);
    EXPECT_EQ(threeByte, 15u);
    struct Case {
        const char* name;
        K kind;
        std::string bytes;
    } cases[] = {
        {"Shift-JIS NEC and IBM duplicates", K::ShiftJis,
         "select '\x87\x90\xED\x40\xEE\xEF\x87\x9B' from dual\r\n/\r\n"},
        {"Shift-JIS: undecodable byte before an NEC-selected code", K::ShiftJis,
         "\xEE\xED\xE0\x41\r\n"},
        {"EUC-JP duplicates, three-byte ones too", K::EucJp, euc + "\n/\n"},
        {"LF alone, CR LF and a last line without one", K::Utf8, "a\nb\r\n\xE6\x97\xA5"},
    };
    for (const Case& c : cases) {
        TextEncoding set(c.kind);
        std::string written = canonicalBytes(c.bytes, set);
        if (c.kind != K::Utf8 && c.bytes[0] != '\xEE') {
            EXPECT_NE(written, c.bytes) << c.name << ": the set alone keeps them";
        }
        EXPECT_EQ(restoreUntouched(c.bytes, written, set), c.bytes) << c.name;
    }
}

TEST(UntouchedBytes, EditedLinesAreWrittenAsEdited) {
    TextEncoding sjis = TextEncoding::shiftJis();
    // 87 90 and 81 E0 are both "≒"; the set writes 81 E0.
    const std::string original = "a \x87\x90\r\nb \x87\x90\nc \x81\xE0\r\n";
    struct Case {
        const char* name;
        std::string edited;
        std::string saved;
    } cases[] = {
        {"middle line edited", "a \x81\xE0\r\nB \x81\xE0\r\nc \x81\xE0\r\n",
         "a \x87\x90\r\nB \x81\xE0\r\nc \x81\xE0\r\n"},
        {"line inserted first; each kept line keeps its own end",
         "new\r\na \x81\xE0\r\nb \x81\xE0\r\nc \x81\xE0\r\n",
         "new\r\na \x87\x90\r\nb \x87\x90\nc \x81\xE0\r\n"},
        {"line deleted", "a \x81\xE0\r\nc \x81\xE0\r\n", "a \x87\x90\r\nc \x81\xE0\r\n"},
        {"lines swapped: one keeps its bytes", "b \x81\xE0\r\na \x81\xE0\r\n",
         "b \x87\x90\na \x81\xE0\r\n"},
        {"last line gets an end it had not", "a \x81\xE0", "a \x87\x90"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restoreUntouched(original, c.edited, sjis), c.saved) << c.name;

    // Repeated equal lines each keep their own bytes, in order.
    EXPECT_EQ(
        restoreUntouched("\x87\x90\n\x81\xE0\n\x87\x90\n", "\x81\xE0\n\x81\xE0\n\x81\xE0\n", sjis),
        "\x87\x90\n\x81\xE0\n\x87\x90\n");
    // A line that had no end keeps none only where the edited one has none.
    EXPECT_EQ(restoreUntouched("x \x87\x90", "x \x81\xE0\ny\n", sjis), "x \x87\x90\ny\n");
}

// Random texts biased to multi-byte codes and line ends, edited by dropping,
// changing and inserting lines: the unedited text restores exactly, and an
// edited one reads as the editor's text.
TEST(UntouchedBytes, RandomTexts) {
    std::mt19937 random(1217);
    const std::string alphabet = "A\n\n\r\x81\x87\x8E\x8F\x90\xA1\xA2\xB7\xC1\xE0\xED\xEE\xEF"
                                 "\xFA\xFC\xFE\x40\x5C\x9B\xF0\x80\xBF";
    auto lf = [](std::u16string s) {
        for (size_t at; (at = s.find(u"\r\n")) != std::u16string::npos;)
            s.erase(at, 1);
        return s;
    };
    for (K kind : AllSets) {
        TextEncoding set(kind);
        for (int n = 0; n < 3000; ++n) {
            std::string original(random() % 40, ' ');
            for (char& b : original)
                b = random() % 4 == 0 ? static_cast<char>(random())
                                      : alphabet[random() % alphabet.size()];
            std::string canonical = canonicalBytes(original, set);
            ASSERT_EQ(restoreUntouched(original, canonical, set), original) << set.name();

            std::string edited;
            size_t start = 0;
            while (start < canonical.size()) {
                size_t end = std::min(canonical.find('\n', start), canonical.size() - 1) + 1;
                switch (random() % 6) {
                case 0:
                    break; // dropped
                case 1:
                    edited += "x\r\n" + canonical.substr(start, end - start);
                    break;
                case 2:
                    edited += 'y' + canonical.substr(start, end - start);
                    break;
                default:
                    edited += canonical.substr(start, end - start);
                }
                start = end;
            }
            ASSERT_EQ(lf(set.decode(restoreUntouched(original, edited, set))),
                      lf(set.decode(edited)))
                << set.name();
        }
    }
}

} // namespace
} // namespace tarnwick
