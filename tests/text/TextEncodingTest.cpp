#include "TextEncoding.h"

#include <gtest/gtest.h>
#include <random>

namespace tarnwick {
namespace {

using K = TextEncoding::Kind;

// "SELECT '日本語', 'ｶﾅ～' FROM DUAL" in each set.
const std::string Utf8Text = "SELECT '\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E', "
                             "'\xEF\xBD\xB6\xEF\xBE\x85\xEF\xBD\x9E' FROM DUAL";
const std::string SjisText = "SELECT '\x93\xFA\x96\x7B\x8C\xEA', '\xB6\xC5\x81\x60' FROM DUAL";
const std::string EucText =
    "SELECT '\xC6\xFC\xCB\xDC\xB8\xEC', '\x8E\xB6\x8E\xC5\xA1\xC1' FROM DUAL";

TEST(TextEncoding, SameTextInEverySet) {
    std::u16string text = TextEncoding::utf8().decode(Utf8Text);
    EXPECT_EQ(text, u"SELECT '日本語', 'ｶﾅ～' FROM DUAL");
    EXPECT_EQ(TextEncoding::shiftJis().decode(SjisText), text);
    EXPECT_EQ(TextEncoding(K::EucJp).decode(EucText), text);
    EXPECT_EQ(TextEncoding::utf8().encode(text), Utf8Text);
    EXPECT_EQ(TextEncoding::shiftJis().encode(text), SjisText);
    EXPECT_EQ(TextEncoding(K::EucJp).encode(text), EucText);
}

// Any bytes come back unchanged, however little of them the set decodes.
TEST(TextEncoding, AnyBytesRoundTrip) {
    const std::string samples[] = {
        Utf8Text,
        SjisText,
        EucText,
        "\xF0\xA0\xAE\xB7 emoji \xF0\x9F\x98\x80 Hangul \xED\x95\x9C \xC3\xA9",
        "truncated \xE6\x97 lone \x80 overlong \xC0\xAF surrogate \xED\xA0\x80",
        "private use \xEF\x9C\x80 (U+F700) \xEF\x9F\xBF",
        "\xEF\xBB\xBFwith a byte-order mark",
        "EUC 3-byte \x8F\xB0\xA1 and a stray \x8E\x41 \xA1",
        std::string("nul \0 and \x1A", 11),
    };
    for (K kind : {K::ShiftJis, K::Utf8, K::EucJp, K::Latin1, K::Windows1252, K::Ascii}) {
        TextEncoding set(kind);
        for (const std::string& bytes : samples) {
            // Shift-JIS writes the NEC-selected IBM extensions (lead bytes ED
            // and EE) back with their IBM codes, as Windows does.
            if (kind == K::ShiftJis && bytes.find_first_of("\xED\xEE") != std::string::npos)
                continue;
            std::u16string units = set.decode(bytes);
            EXPECT_EQ(set.encode(units), bytes) << set.name() << ": " << bytes;
            size_t width = 0;
            for (char16_t c : units)
                width += static_cast<size_t>(set.byteWidth(c));
            EXPECT_EQ(width, bytes.size()) << set.name() << ": " << bytes;
        }
    }
}

// The program's own tables answer the same on every system, also where the
// system's code pages would not (Windows' 20932 reads A1C1 as U+301C; its
// 932 may write the yen sign as '?').
TEST(TextEncoding, TablesGiveTheSameAnswersEverywhere) {
    struct Case {
        const char* name;
        K kind;
        std::u16string text;
        std::string bytes;
        bool readsBack; // bytes decode to text too
    } cases[] = {
        {"EUC-JP A1C1 is the full-width tilde", K::EucJp, u"\uFF5E", "\xA1\xC1", true},
        {"Shift-JIS 8160 is the full-width tilde", K::ShiftJis, u"\uFF5E", "\x81\x60", true},
        {"wave dash written as A1C1", K::EucJp, u"\u301C", "\xA1\xC1", false},
        {"wave dash written as 8160", K::ShiftJis, u"\u301C", "\x81\x60", false},
        {"yen sign written as 5C (Shift-JIS)", K::ShiftJis, u"\u00A5", "\x5C", false},
        {"yen sign written as 5C (EUC-JP)", K::EucJp, u"\u00A5", "\x5C", false},
        {"small roman one takes its IBM code", K::ShiftJis, u"\u2170", "\xFA\x40", true},
        {"small roman one in JIS X 0212 rows", K::EucJp, u"\u2170", "\x8F\xF3\xF3", true},
        {"817C is the full-width hyphen-minus", K::ShiftJis, u"\uFF0D", "\x81\x7C", true},
        {"minus sign written as 817C", K::ShiftJis, u"\u2212", "\x81\x7C", false},
        {"user-defined area", K::ShiftJis, u"\uE000\uE757", "\xF0\x40\xF9\xFC", true},
        {"user-defined area (EUC-JP)", K::EucJp, u"\uE000", "\xF5\xA1", true},
        {"JIS X 0212 kanji", K::EucJp, u"\u4E02", "\x8F\xB0\xA1", true},
        {"euro sign (Windows-1252)", K::Windows1252, u"\u20AC", "\x80", true},
        {"euro sign (ISO-8859-15)", K::Latin9, u"\u20AC", "\xA4", true},
        {"byte 81 undefined in Windows-1252", K::Windows1252, u"\uF781", "\x81", true},
        {"no euro sign in ISO-8859-1", K::Latin1, u"\u20AC", "?", false},
    };
    for (const Case& c : cases) {
        TextEncoding set(c.kind);
        EXPECT_EQ(set.encode(c.text), c.bytes) << c.name;
        if (c.readsBack) {
            EXPECT_EQ(set.decode(c.bytes), c.text) << c.name;
        }
    }
}

TEST(TextEncoding, CrLfJoinedForTheWidgetAndSplitBack) {
    for (K kind : {K::ShiftJis, K::Utf8, K::EucJp}) {
        TextEncoding set(kind);
        std::string bytes = set.encode(u"a\r\n日本\r\nb");
        std::u16string widget(bytes.size(), u'\0');
        widget.resize(set.decodeInto(bytes, widget.data(), true));
        EXPECT_EQ(widget, u"a\n日本\nb") << set.name();
        EXPECT_EQ(set.encodeSplittingLf(widget), bytes) << set.name();
    }
}

TEST(TextEncoding, CharactersShiftJisCannotHoldSurviveInUtf8) {
    std::u16string text = u"𠮷野家 😀 한국어 café";
    EXPECT_EQ(TextEncoding::utf8().decode(TextEncoding::utf8().encode(text)), text);
    EXPECT_NE(TextEncoding::shiftJis().decode(TextEncoding::shiftJis().encode(text)), text);
}

TEST(TextEncoding, DisplayColumnsCountHalfWidthOneFullWidthTwo) {
    struct Case {
        std::u16string text;
        size_t columns;
    } cases[] = {
        {u"SELECT", 6}, {u"日本語", 6}, {u"ｶﾅ", 2}, {u"～", 2},
        {u"𠮷", 2},     {u"😀", 2},      {u"한", 2}, {u"é", 1},
    };
    for (K kind : {K::ShiftJis, K::Utf8, K::EucJp}) {
        TextEncoding set(kind);
        for (const Case& c : cases) {
            if (kind != K::Utf8 && set.encode(c.text).find('?') != std::string::npos)
                continue; // not in this set
            EXPECT_EQ(set.displayColumns(set.encode(c.text)), c.columns)
                << set.name() << " case " << (&c - cases);
        }
    }
}

TEST(TextEncoding, EditBufferDetection) {
    struct Case {
        const char* name;
        const char* nlsLang;
        std::string bytes;
        K expected;
    } cases[] = {
        {"no NLS_LANG, ASCII only", nullptr, "select 1 from dual\n/\n", K::ShiftJis},
        {"no NLS_LANG, UTF-8", nullptr, Utf8Text, K::Utf8},
        {"no NLS_LANG, Shift-JIS", nullptr, SjisText, K::ShiftJis},
        {"no NLS_LANG, invalid UTF-8", nullptr, "caf\xC3 x", K::ShiftJis},
        {"no NLS_LANG, byte-order mark", nullptr, "\xEF\xBB\xBFselect 1", K::Utf8},
        {"AL32UTF8 over Shift-JIS bytes", "JAPANESE_JAPAN.AL32UTF8", SjisText, K::Utf8},
        {"UTF8", "AMERICAN_AMERICA.UTF8", "x", K::Utf8},
        {"JA16SJISTILDE", "JAPANESE_JAPAN.JA16SJISTILDE", Utf8Text, K::ShiftJis},
        {"JA16SJIS lower case", "japanese_japan.ja16sjis", Utf8Text, K::ShiftJis},
        {"JA16EUC", "JAPANESE_JAPAN.JA16EUC", EucText, K::EucJp},
        {"JA16EUCTILDE", "JAPANESE_JAPAN.JA16EUCTILDE", "x", K::EucJp},
        {"US7ASCII", "AMERICAN_AMERICA.US7ASCII", "x", K::Ascii},
        {"WE8ISO8859P1", "AMERICAN_AMERICA.WE8ISO8859P1", "x", K::Latin1},
        {"WE8MSWIN1252", "AMERICAN_AMERICA.WE8MSWIN1252", "x", K::Windows1252},
        {"unknown set: from the bytes", "AMERICAN_AMERICA.ZHS16GBK", Utf8Text, K::Utf8},
        {"no set part: from the bytes", "JAPANESE_JAPAN", SjisText, K::ShiftJis},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectEditBufferEncoding(c.nlsLang, c.bytes).kind(), c.expected) << c.name;
}

TEST(TextEncoding, CharacterLengthNeverSplitsACharacter) {
    TextEncoding utf8 = TextEncoding::utf8(), euc(K::EucJp), sjis = TextEncoding::shiftJis();
    EXPECT_EQ(utf8.characterLength(Utf8Text, 8), 3u);
    EXPECT_EQ(utf8.characterLength("\xF0\x9F\x98\x80", 0), 4u);
    EXPECT_EQ(utf8.characterLength("\xE6\x97", 0), 1u);
    EXPECT_EQ(euc.characterLength(EucText, 8), 2u);
    EXPECT_EQ(euc.characterLength("\x8F\xB0\xA1", 0), 3u);
    EXPECT_EQ(sjis.characterLength(SjisText, 8), 2u);
    EXPECT_EQ(sjis.characterLength("\x93", 0), 1u);
}

// characterLength() agrees with decode on every start of one, two or three
// bytes: a byte that starts no character is 1 and never takes the bytes
// after it (an EUC-JP 8F with a bad tail once decoded three units into room
// for two).
TEST(TextEncoding, CharacterLengthIsTheDecodedLength) {
    struct Case {
        K kind;
        std::string bytes;
        size_t length;
    } cases[] = {
        {K::EucJp, "\x8F\xA1\x41", 1}, {K::EucJp, "\x8F\xB0", 1},    {K::EucJp, "\x8E\x41", 1},
        {K::ShiftJis, "\x81\n", 1},    {K::ShiftJis, "\x81\x7F", 1}, {K::ShiftJis, "\x81\x41", 2},
        {K::Utf8, "\xE6\x97\x41", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextEncoding(c.kind).characterLength(c.bytes, 0), c.length)
            << TextEncoding(c.kind).name() << " " << (&c - cases);

    // (UTF-8 is left out: a valid character carried as escapes keeps its
    // length.)
    for (K kind : {K::ShiftJis, K::EucJp, K::Latin1}) {
        TextEncoding set(kind);
        for (unsigned first = 0x80; first < 0x100; ++first)
            for (unsigned second = 0; second < 0x100; ++second)
                for (char third : {'\x41', '\xA1', '\xB0'}) {
                    std::string bytes{static_cast<char>(first), static_cast<char>(second), third};
                    // The k bytes that decode to the first character alone,
                    // the rest decoding to the rest.
                    std::u16string units = set.decode(bytes);
                    size_t k = 1;
                    while (k < 3 && !(set.decode(bytes.substr(0, k)) == units.substr(0, 1) &&
                                      set.decode(bytes.substr(k)) == units.substr(1)))
                        ++k;
                    ASSERT_EQ(set.characterLength(bytes, 0), k)
                        << set.name() << " " << std::hex << first << " " << second;
                }
    }
}

// Bytes from the edit buffer that were read, then written in the set's own
// codes, read back as the same characters: an escaped byte is never joined
// to the code written for the character after it.
TEST(TextEncoding, WrittenTextReadsBackAsRead) {
    struct Case {
        const char* name;
        K kind;
        std::string bytes;
    } cases[] = {
        // EE ED starts no character; ED E0 is written FA FC, and EE FA is one.
        {"Shift-JIS: undecodable lead before an NEC-selected code", K::ShiftJis,
         "\xEE\xED\xE0\x41"},
        // 8F A1 starts none, nor does A1 8F; 8F A2 B7 (JIS X 0212) is written
        // A1 C1, and 8F A1 A1 C1 reads A1 A1 as one character.
        {"EUC-JP: 8F and an escape before a JIS X 0212 duplicate", K::EucJp,
         "\x8F\xA1\x8F\xA2\xB7"},
    };
    for (const Case& c : cases) {
        TextEncoding set(c.kind);
        std::u16string read = set.decode(c.bytes);
        EXPECT_EQ(set.decode(set.encode(read)), read) << c.name;
    }

    // The same for random bytes, biased to the bytes of multi-byte codes.
    std::mt19937 random(20261217);
    const std::string alphabet = "A\n\x81\x87\x8E\x8F\x90\xA1\xA2\xB7\xC1\xE0\xED\xEE\xEF"
                                 "\xFA\xFC\xFE\x40\x5C\x9B\xF0\x80\xBF";
    for (K kind :
         {K::ShiftJis, K::Utf8, K::EucJp, K::Latin1, K::Latin9, K::Windows1252, K::Ascii}) {
        TextEncoding set(kind);
        for (int n = 0; n < 20000; ++n) {
            std::string bytes(random() % 12, ' ');
            for (char& b : bytes)
                b = random() % 4 == 0 ? static_cast<char>(random())
                                      : alphabet[random() % alphabet.size()];
            std::u16string read = set.decode(bytes);
            ASSERT_EQ(set.decode(set.encode(read)), read) << set.name() << ": " << bytes;
        }
    }
}

// Every character a set decodes is written in a code that decodes to it.
TEST(TextEncoding, EveryDecodedCharacterEncodesToItself) {
    for (K kind : {K::ShiftJis, K::EucJp, K::Latin1, K::Latin9, K::Windows1252, K::Ascii}) {
        TextEncoding set(kind);
        for (unsigned code = 0; code < 0x1000000; ++code) {
            if ((kind != K::EucJp && code >= 0x10000) ||
                (kind == K::EucJp && code >= 0x10000 && code >> 16 != 0x8F))
                continue;
            std::string bytes;
            for (unsigned v = code; v != 0 || bytes.empty(); v >>= 8)
                bytes.insert(bytes.begin(), static_cast<char>(v & 0xFF));
            std::u16string read = set.decode(bytes);
            if (read.size() != 1)
                continue;
            ASSERT_EQ(set.decode(set.encode(read)), read) << set.name() << " " << std::hex << code;
        }
    }
}

} // namespace
} // namespace tarnwick
