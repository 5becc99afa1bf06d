#include "TextEncoding.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tarnwick
