#pragma once
// The character set an edit buffer is held in, and the conversions between
// its bytes and UTF-16 that the editor widget needs.
//
// Contract (the same for every set, as for the CP932 codec):
// - decode never fails: a byte that starts no valid character of the set is
//   carried as the private-use code point cp932::EscapeBase + byte, and
//   encode turns it back into the same byte, so any byte string survives
//   decode -> encode unchanged. In UTF-8 a valid character that itself lies
//   in that private-use range is carried as the escapes of its bytes, so it
//   too comes back unchanged. A character with two codes (the NEC and IBM
//   duplicates of Shift-JIS, JIS X 0212 duplicates in EUC-JP) is written
//   with one of them, so decode -> encode is not the identity there; but
//   decode -> encode -> decode always equals decode (an escape is never
//   joined to the code written after it). restoreUntouched() keeps the
//   original bytes of unedited lines.
// - encode never fails: a character the set cannot hold becomes '?'.
// - byteWidth() is the byte length encode gives one UTF-16 unit (a
//   surrogate pair counts on its high half, the low half 0).
// - The byte rules of the text logic (quotes, CR, LF, comment marks) hold in
//   every set here: in Shift-JIS, UTF-8 and EUC-JP no byte of a multi-byte
//   character is an ASCII quote, CR or LF, and in UTF-8 and EUC-JP none is
//   ASCII at all.
// Thread: value type; every function may be called from any thread (tables
// are built once, on first use, from the program's own data, the same on
// every system: TextTableData.h).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

class TextEncoding {
public:
    enum class Kind { ShiftJis, Utf8, EucJp, Latin1, Latin9, Windows1252, Ascii };

    TextEncoding() = default;
    explicit TextEncoding(Kind kind) : kind_(kind) {}
    static TextEncoding shiftJis() { return TextEncoding(Kind::ShiftJis); }
    static TextEncoding utf8() { return TextEncoding(Kind::Utf8); }

    Kind kind() const { return kind_; }
    // The name users know the set by: "Shift_JIS", "UTF-8", "EUC-JP", ...
    std::string_view name() const;
    bool operator==(const TextEncoding&) const = default;

    size_t decodeInto(std::string_view bytes, char16_t* out, bool joinCrLf) const;
    std::u16string decode(std::string_view bytes) const;
    std::string encode(std::u16string_view text) const;
    std::string encodeSplittingLf(std::u16string_view text) const;
    int byteWidth(char16_t c) const;
    // True for the escape of a byte that may join the character after it
    // into one multi-byte character (only Shift-JIS and EUC-JP have such).
    bool isEscapedLeadByte(char16_t c) const;
    // The text exactly as it reads back after encode.
    std::u16string roundTrip(std::u16string_view text) const;

    // Bytes of the character that starts at `pos` as decode reads them (1
    // for a byte that starts none); pos < bytes.size().
    size_t characterLength(std::string_view bytes, size_t pos) const;
    // Columns `bytes` take on screen: a half-width character 1, a full-width
    // one 2, as Shift-JIS bytes counted them (East Asian width).
    size_t displayColumns(std::string_view bytes) const;
    // The same for text already decoded (the widget's characters).
    size_t displayColumns(std::u16string_view units) const;

private:
    Kind kind_ = Kind::ShiftJis;
};

// The set named by the character-set part of an NLS_LANG value
// ("JAPANESE_JAPAN.AL32UTF8" -> UTF-8); nothing when it names none or one
// this editor does not know.
std::optional<TextEncoding> encodingFromNlsLang(std::string_view nlsLang);

// The set an edit buffer is read in: NLS_LANG's when it names one (nlsLang
// may be null), else UTF-8 when the bytes are valid UTF-8 holding a
// non-ASCII character (a byte-order mark counts as such), else Shift-JIS.
TextEncoding detectEditBufferEncoding(const char* nlsLang, std::string_view bytes);

} // namespace tarnwick
