#include "TerminalText.h"

#include "TextEncoding.h"

#include <algorithm>
#include <optional>

namespace tarnwick::convert::cli {
namespace {

// The set a system's name stands for, by its letters and digits upper-cased
// (so "Shift_JIS", "SHIFT-JIS" and "shiftjis" are one name).
std::optional<TextEncoding> setNamed(std::string_view charset) {
    std::string key;
    for (char c : charset)
        if (c != '-' && c != '_')
            key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    using K = TextEncoding::Kind;
    struct Name {
        std::string_view key;
        K kind;
    };
    static constexpr Name names[] = {
        {"UTF8", K::Utf8},          {"CP65001", K::Utf8},       {"SHIFTJIS", K::ShiftJis},
        {"SJIS", K::ShiftJis},      {"CP932", K::ShiftJis},     {"WINDOWS31J", K::ShiftJis},
        {"MSKANJI", K::ShiftJis},   {"EUCJP", K::EucJp},        {"EUCJPMS", K::EucJp},
        {"UJIS", K::EucJp},         {"CP20932", K::EucJp},      {"CP51932", K::EucJp},
        {"ISO88591", K::Latin1},    {"CP28591", K::Latin1},     {"ISO885915", K::Latin9},
        {"CP28605", K::Latin9},     {"CP1252", K::Windows1252}, {"WINDOWS1252", K::Windows1252},
        {"ANSIX3.41968", K::Ascii}, {"ASCII", K::Ascii},        {"USASCII", K::Ascii},
        {"CP20127", K::Ascii},
    };
    for (const Name& n : names)
        if (key == n.key)
            return TextEncoding(n.kind);
    return std::nullopt;
}

} // namespace

std::string toCharset(std::string_view utf8, std::string_view charset) {
    const std::optional<TextEncoding> set = setNamed(charset);
    if (!set || set->kind() == TextEncoding::Kind::Utf8)
        return std::string(utf8);
    const std::u16string text = TextEncoding::utf8().decode(utf8);
    std::string bytes = set->encode(text);
    // A character the set cannot hold became '?' (no byte of a multi-byte
    // character is one): keep UTF-8 then.
    if (std::count(bytes.begin(), bytes.end(), '?') != std::count(text.begin(), text.end(), u'?'))
        return std::string(utf8);
    return bytes;
}

std::string toTerminalEncoding(std::string_view utf8, platform::StandardStream stream) {
    return toCharset(utf8, platform::consoleCharset(stream));
}

std::string terminalMessage(std::string_view utf8, std::string_view argument) {
    const size_t at = utf8.find("{}");
    if (at == std::string_view::npos)
        return toTerminalEncoding(utf8);
    return toTerminalEncoding(utf8.substr(0, at)) + std::string(argument) +
           toTerminalEncoding(utf8.substr(at + 2));
}

} // namespace tarnwick::convert::cli
