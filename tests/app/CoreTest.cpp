// The editor shell's byte logic: CP932 codec, edit buffer and .sql file
// rules, settings words, text commands and the caret status text.
#include "CaretStatus.h"
#include "Cp932.h"
#include "EditBuffer.h"
#include "Settings.h"
#include "SqlFile.h"
#include "TextCommands.h"

#include <cstdint>
#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

// "日本" in CP932; "ソ" and "表" have 0x5C ('\\') as their second byte, "ポ"
// has 0x7C ('|'); 0xB1 is the half-width katakana "ｱ".
const std::string Nihon = "\x93\xfa\x96\x7b";
const std::string So = "\x83\x5c";
const std::string Hyo = "\x95\x5c";
const std::string Po = "\x83\x7c";
const std::string HalfA = "\xb1";

} // namespace

TEST(Cp932, DecodesAndEncodesJapanese) {
    std::string text = "SELECT '" + Nihon + So + HalfA + "'";
    std::u16string decoded = cp932::decode(text);
    EXPECT_EQ(decoded, u"SELECT '日本ソｱ'");
    EXPECT_EQ(cp932::encode(decoded), text);
}

TEST(Cp932, AnyByteStringSurvivesDecodeEncode) {
    // Undecodable bytes, a lead byte at the end, a lead byte with a bad trail.
    for (std::string bytes : {std::string("\x80\xa0\xfd\xfe\xff"), std::string("ab\x83"),
                              std::string("\x81\x20x"), std::string("\x00\x1a", 2)}) {
        EXPECT_EQ(cp932::encode(cp932::decode(bytes)), bytes);
    }
    std::string every;
    for (int b = 0; b < 256; ++b)
        every += std::string(1, static_cast<char>(b)) + " ";
    EXPECT_EQ(cp932::encode(cp932::decode(every)), every);
}

TEST(Cp932, DuplicateCodesReadBackAsTheStandardCode) {
    // NEC's second code for "≒" is the same character as the JIS one; it is
    // written back with the code Windows itself writes for it.
    EXPECT_EQ(cp932::decode("\x87\x90"), u"≒");
    EXPECT_EQ(cp932::encode(u"≒"), "\x81\xe0");
}

TEST(Cp932, UnencodableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(cp932::encode(u"a😀b"), "a?b");
    EXPECT_EQ(cp932::encode(u"한"), "?");
    EXPECT_EQ(cp932::roundTrip(u"x😀¥"), u"x?\\");
    // An escaped lead byte joins a following trail byte ("、" is 81 41).
    EXPECT_EQ(cp932::roundTrip(u"\uF781A\uF781"), u"、\uF781");
    EXPECT_FALSE(cp932::roundTrips(u'€'));
    EXPECT_TRUE(cp932::roundTrips(u'漢'));
}

TEST(Cp932, ByteWidthMatchesEncoder) {
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        std::u16string one(1, static_cast<char16_t>(c));
        ASSERT_EQ(static_cast<size_t>(cp932::byteWidth(one[0])), cp932::encode(one).size())
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

struct BufferCase {
    const char* name;
    std::string file;
    std::string editor;
};

class EditBufferRead : public testing::TestWithParam<BufferCase> {};

TEST_P(EditBufferRead, FileToEditorText) {
    EXPECT_EQ(editbuffer::editorTextFromFile(GetParam().file), GetParam().editor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditBufferRead,
    testing::Values(BufferCase{"crlf", "select 1\r\n/\r\n", "select 1\r\n"},
                    BufferCase{"lf", "select 1\n/\n", "select 1\r\n"},
                    BufferCase{"two_bytes", "/\n", ""}, BufferCase{"empty", "", ""},
                    BufferCase{"stops_at_eof_mark",
                               "a\nb\n/\n\x1a"
                               "junk",
                               "a\r\nb\r\n"},
                    BufferCase{"no_slash_line_last_three_bytes_go", "abcdef", "abc"},
                    BufferCase{"japanese", Nihon + "\n/\n", Nihon + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditBuffer, WriteBackAddsSlashLine) {
    using editbuffer::LineEnd;
    EXPECT_EQ(editbuffer::fileFromEditorText("select 1\r\n"), "select 1\r\n/\r\n");
    EXPECT_EQ(editbuffer::fileFromEditorText("select"), "select\r\n/\r\n");
    EXPECT_EQ(editbuffer::fileFromEditorText(""), "\r\n/\r\n");
    EXPECT_EQ(editbuffer::fileFromEditorText("a\r\nb\r\n", LineEnd::Lf), "a\nb\n/\n");
    EXPECT_EQ(editbuffer::fileFromEditorText("a", LineEnd::Lf), "a\n/\n");
    // Unchanged round trip of a CR LF buffer.
    std::string file = "select *\r\nfrom t\r\n/\r\n";
    EXPECT_EQ(editbuffer::fileFromEditorText(editbuffer::editorTextFromFile(file)), file);
}

TEST(EditBuffer, LineEndOfTheFile) {
    using editbuffer::LineEnd;
    EXPECT_EQ(editbuffer::lineEndOf("select 1\r\n/\r\n"), LineEnd::CrLf);
    EXPECT_EQ(editbuffer::lineEndOf("select 1\n/\n"), LineEnd::Lf);
    EXPECT_EQ(editbuffer::lineEndOf("a\r\nb\nc\n"), LineEnd::Lf);
    EXPECT_EQ(editbuffer::lineEndOf("a\r\nb\r\nc\n"), LineEnd::CrLf);
    EXPECT_EQ(editbuffer::lineEndOf("select 1"), LineEnd::CrLf);
    EXPECT_EQ(editbuffer::lineEndOf("a\r\n\x1A\n\n"), LineEnd::CrLf);
}

struct SaveCase {
    const char* name;
    TextEncoding::Kind set;
    std::string file;
    std::string saved; // of the text unedited
};

class EditBufferSave : public testing::TestWithParam<SaveCase> {};

// A buffer read and saved without an edit goes back byte for byte.
TEST_P(EditBufferSave, UneditedBufferIsWrittenAsRead) {
    const SaveCase& c = GetParam();
    EXPECT_EQ(
        editbuffer::savedFile(editbuffer::editorTextFromFile(c.file), c.file, TextEncoding(c.set)),
        c.saved);
}

using K = TextEncoding::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, EditBufferSave,
    testing::Values(SaveCase{"utf8_lf_from_linux", K::Utf8, "select '\xE6\x97\xA5'\nfrom dual\n/\n",
                             "select '\xE6\x97\xA5'\nfrom dual\n/\n"},
                    SaveCase{"sjis_crlf", K::ShiftJis, Nihon + "\r\n/\r\n", Nihon + "\r\n/\r\n"},
                    SaveCase{"sjis_nec_and_ibm_duplicates", K::ShiftJis,
                             "select '\x87\x90\xED\x40\xEE\xEF\x87\x9B'\r\n/\r\n",
                             "select '\x87\x90\xED\x40\xEE\xEF\x87\x9B'\r\n/\r\n"},
                    SaveCase{"eucjp_three_byte_duplicate_lf", K::EucJp,
                             "select '\x8F\xA2\xB7'\n/\n", "select '\x8F\xA2\xB7'\n/\n"},
                    SaveCase{"latin1_lf", K::Latin1, "select 'caf\xE9'\n/\n",
                             "select 'caf\xE9'\n/\n"},
                    SaveCase{"mixed_line_ends_kept", K::Utf8, "a\r\nb\nc\n/\n", "a\r\nb\nc\n/\n"},
                    SaveCase{"end_mark_and_after_dropped", K::ShiftJis,
                             "a\r\n/\r\n\x1A"
                             "junk",
                             "a\r\n/\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditBuffer, EditedLinesTakeTheBuffersLineEnd) {
    TextEncoding sjis = TextEncoding::shiftJis();
    const std::string file = "select '\x87\x90'\nfrom dual\n/\n";
    EXPECT_EQ(editbuffer::savedFile("select '\x81\xE0'\r\nfrom t\r\nwhere 1 = 1\r\n", file, sjis),
              "select '\x87\x90'\nfrom t\nwhere 1 = 1\n/\n");
}

TEST(EditBuffer, OnlyASingleArgumentNamingTheBuffer) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(editbuffer::pathFromArguments(Args{"/tmp/afiedt.buf"}), "/tmp/afiedt.buf");
    EXPECT_EQ(editbuffer::pathFromArguments(Args{"x_afiedt.buf.old"}), "x_afiedt.buf.old");
    EXPECT_FALSE(editbuffer::pathFromArguments(Args{"AFIEDT.BUF"}));
    EXPECT_FALSE(editbuffer::pathFromArguments(Args{"query.sql"}));
    EXPECT_FALSE(editbuffer::pathFromArguments(Args{"afiedt.buf", "afiedt.buf"}));
    EXPECT_FALSE(editbuffer::pathFromArguments(Args{}));
}

TEST(SqlFile, OnlyASingleArgumentEndingInSql) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(sqlfile::pathFromArguments(Args{"/home/u/query.sql"}), "/home/u/query.sql");
    EXPECT_EQ(sqlfile::pathFromArguments(Args{"REPORT.SQL"}), "REPORT.SQL");
    EXPECT_FALSE(sqlfile::pathFromArguments(Args{"/tmp/afiedt.buf"}));
    EXPECT_FALSE(sqlfile::pathFromArguments(Args{"afiedt.buf.sql"})); // the edit buffer's
    EXPECT_FALSE(sqlfile::pathFromArguments(Args{"query.sql.txt"}));
    EXPECT_FALSE(sqlfile::pathFromArguments(Args{"/home/u/.sql"}));
    EXPECT_FALSE(sqlfile::pathFromArguments(Args{"dir.sql/"}));
    EXPECT_FALSE(sqlfile::pathFromArguments(Args{"a.sql", "b.sql"}));
    EXPECT_FALSE(sqlfile::pathFromArguments(Args{}));
}

class SqlFileSave : public testing::TestWithParam<SaveCase> {};

// A script read and saved without an edit goes back byte for byte: its "/"
// line, its last line without a line end, a 0x1A and what follows it.
TEST_P(SqlFileSave, UneditedFileIsWrittenAsRead) {
    const SaveCase& c = GetParam();
    EXPECT_EQ(sqlfile::savedFile(sqlfile::editorTextFromFile(c.file), c.file, TextEncoding(c.set)),
              c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlFileSave,
    testing::Values(
        SaveCase{"sjis_crlf_slash_line", K::ShiftJis,
                 "select '\x87\x90\xED\x40'\r\nfrom dual\r\n/\r\n",
                 "select '\x87\x90\xED\x40'\r\nfrom dual\r\n/\r\n"},
        SaveCase{"lf_no_last_line_end", K::Utf8, "select 1\nfrom dual", "select 1\nfrom dual"},
        SaveCase{"slash_line_without_line_end", K::ShiftJis, "select 1\r\n/", "select 1\r\n/"},
        SaveCase{"mixed_line_ends", K::EucJp, "a\r\nb\nc\n", "a\r\nb\nc\n"},
        SaveCase{"end_mark_kept", K::ShiftJis,
                 "a\r\n\x1A"
                 "b",
                 "a\r\n\x1A"
                 "b"},
        SaveCase{"empty", K::ShiftJis, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlFile, LineEndsBecomeTheEditorsAndEditedLinesTakeTheFiles) {
    EXPECT_EQ(sqlfile::editorTextFromFile("a\nb\r\nc\rd\n/\n"), "a\r\nb\r\nc\r\nd\r\n/\r\n");
    TextEncoding sjis = TextEncoding::shiftJis();
    const std::string file = "select '\x87\x90'\nfrom dual\n/\n";
    // Nothing is added or removed at the end; the untouched NEC code stays.
    EXPECT_EQ(sqlfile::savedFile("select '\x81\xE0'\r\nfrom t\r\n/\r\n", file, sjis),
              "select '\x87\x90'\nfrom t\n/\n");
    EXPECT_EQ(sqlfile::savedFile("select 2", file, sjis), "select 2");
}

TEST(SettingsWords, ReadByWordsNotLines) {
    auto words = settings::readWords("[Environment] scott ORCL vSql");
    EXPECT_EQ(words.logon, "scott");
    EXPECT_EQ(words.connectString, "ORCL");
    EXPECT_EQ(words.variableName, "vSql");

    words = settings::readWords("anything\r\n\r\n\tscott\v\f\r\nORCL\r\nvSql\r\nextra\r\n");
    EXPECT_EQ(words.logon, "scott");
    EXPECT_EQ(words.variableName, "vSql");

    words = settings::readWords("[Environment]\r\n");
    EXPECT_FALSE(words.logon || words.connectString || words.variableName);

    words = settings::readWords("[Environment]\r\nscott\r\n");
    EXPECT_EQ(words.logon, "scott");
    EXPECT_FALSE(words.connectString);

    std::string longWord(5000, 'x');
    EXPECT_EQ(settings::readWords("h u c " + longWord).variableName, longWord);
}

TEST(SettingsWords, FileHoldsFourCrLfLines) {
    EXPECT_EQ(settings::fileBytes("scott", "ORCL", "wStrSQL"),
              "[Environment]\r\nscott\r\nORCL\r\nwStrSQL\r\n");
}

TEST(SettingsWords, PasswordPartSplitsAtFirstSlash) {
    auto logon = settings::splitLogon("scott/ti/ger");
    EXPECT_EQ(logon.user, "scott");
    EXPECT_EQ(logon.password, "ti/ger");
    EXPECT_EQ(settings::splitLogon("scott/").password, "");
    EXPECT_FALSE(settings::splitLogon("scott").password);

    EXPECT_EQ(settings::joinLogon("scott", std::string("tiger")), "scott/tiger");
    EXPECT_EQ(settings::joinLogon("scott", std::nullopt), "scott");
    EXPECT_EQ(settings::joinLogon("scott/old", std::string("tiger")), "scott/old");
}

struct IndentCase {
    const char* name;
    std::string text;
    size_t start, length;
    std::string indented;
    std::string unindented;
};

class Indent : public testing::TestWithParam<IndentCase> {};

TEST_P(Indent, IndentAndUnindent) {
    const IndentCase& c = GetParam();
    EXPECT_EQ(textcommands::indent(c.text, c.start, c.length), c.indented);
    EXPECT_EQ(textcommands::unindent(c.text, c.start, c.length), c.unindented);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Indent,
    testing::Values(IndentCase{"whole_text", "a\r\nb\r\n", 0, 0, "\ta\r\n\tb\r\n\t", "a\r\nb\r\n"},
                    IndentCase{"whole_text_indented", "\ta\r\n\tb\r\n\t", 0, 0,
                               "\t\ta\r\n\t\tb\r\n\t\t", "a\r\nb\r\n"},
                    IndentCase{"empty", "", 0, 0, "\t", ""},
                    IndentCase{"two_tabs_lose_one", "\t\tx", 0, 0, "\t\t\tx", "\tx"},
                    // Two whole lines selected with the second line's end: indent also
                    // reaches the line after, unindent does not.
                    IndentCase{"two_lines_with_line_end", "\ta\r\n\tb\r\n\tc", 0, 8,
                               "\t\ta\r\n\t\tb\r\n\t\tc", "a\r\nb\r\n\tc"},
                    // From the middle of line one to the middle of line two.
                    IndentCase{"middle_to_middle", "\tab\r\n\tcd\r\n", 2, 5, "\tab\r\n\t\tcd\r\n",
                               "\tab\r\ncd\r\n"},
                    // A start and length whose sum overflows: the region ends
                    // at the text's end.
                    IndentCase{"length_past_size_max", "a\r\nb", 1, SIZE_MAX, "a\r\n\tb", "a\r\nb"},
                    IndentCase{"japanese_untouched", Nihon + "\r\n" + So, 0, 0,
                               "\t" + Nihon + "\r\n\t" + So, Nihon + "\r\n" + So}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaseConversion, OnlyAsciiLettersChange) {
    // Second bytes 0x5C, 0x7C and 0x61..0x7A of double-byte characters must
    // not change; "ア" (0x83 0x41) has an 'A' as its second byte.
    std::string mixed = "select " + Nihon + So + Po + "\x83\x41" + HalfA + " from T_x";
    EXPECT_EQ(textcommands::toUpper(mixed),
              "SELECT " + Nihon + So + Po + "\x83\x41" + HalfA + " FROM T_X");
    EXPECT_EQ(textcommands::toLower(mixed),
              "select " + Nihon + So + Po + "\x83\x41" + HalfA + " from t_x");
    // "ｱ" (0x82 0x81 is full-width 'a'): full-width letters stay as typed.
    EXPECT_EQ(textcommands::toUpper("\x82\x81"), "\x82\x81");
    EXPECT_EQ(textcommands::toUpper("'abc'"), "'ABC'");
}

TEST(CaretStatus, Text) {
    EXPECT_EQ(caretStatusText(0, 1, 1), "1桁 1行");
    EXPECT_EQ(caretStatusText(0, 3, 3), "3桁 3行");
    EXPECT_EQ(caretStatusText(0, 120, 4051), "120桁 4051行");
    EXPECT_EQ(caretStatusText(5, 3, 3), "範囲選択中....");
}
