#include "TextEncoding.h"

#include "Cp932.h"
#include "Cp932Tables.h"
#include "TextSetTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

using cp932::EscapeBase;
using textsets::eucJp;
using textsets::EucJpTables;
using textsets::NoMapping;
using textsets::singleByte;
using textsets::SingleByteTables;

bool isEscape(char16_t c) {
    return c >= EscapeBase && c <= EscapeBase + 0xFF;
}

// A valid UTF-8 character at `pos`: its code point and length, or length 0.
struct Utf8Char {
    char32_t code = 0;
    size_t length = 0;
};

Utf8Char readUtf8(std::string_view s, size_t pos) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b = at(pos);
    size_t n;
    char32_t code;
    if (b < 0x80)
        return {b, 1};
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        code = b & 0x07;
    } else {
        return {};
    }
    if (pos + n > s.size())
        return {};
    for (size_t i = 1; i < n; ++i) {
        unsigned char c = at(pos + i);
        if ((c & 0xC0) != 0x80)
            return {};
        code = code << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are invalid.
    if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code < 0xE000))
        return {};
    return {code, n};
}

bool isCarriedAsEscapes(char32_t code) {
    return code >= EscapeBase && code <= EscapeBase + 0xFF;
}

size_t decodeUtf8(std::string_view in, char16_t* out, bool joinCrLf) {
    size_t n = 0;
    for (size_t i = 0; i < in.size();) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            if (!(b == '\r' && joinCrLf && i + 1 < in.size() && in[i + 1] == '\n'))
                out[n++] = static_cast<char16_t>(b);
            ++i;
            continue;
        }
        Utf8Char c = readUtf8(in, i);
        if (c.length == 0 || isCarriedAsEscapes(c.code)) {
            size_t bytes = c.length == 0 ? 1 : c.length;
            for (size_t k = 0; k < bytes; ++k)
                out[n++] =
                    static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(in[i + k]));
            i += bytes;
        } else if (c.code >= 0x10000) {
            char32_t v = c.code - 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (v >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            i += c.length;
        } else {
            out[n++] = static_cast<char16_t>(c.code);
            i += c.length;
        }
    }
    return n;
}

char* putUtf8(char* o, char32_t code) {
    if (code < 0x800) {
        *o++ = static_cast<char>(0xC0 | code >> 6);
    } else if (code < 0x10000) {
        *o++ = static_cast<char>(0xE0 | code >> 12);
        *o++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | code >> 18);
        *o++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
        *o++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    *o++ = static_cast<char>(0x80 | (code & 0x3F));
    return o;
}

// One pass into a buffer sized for the worst case (3 bytes a unit), as the
// CP932 encoder does: it runs on every whole-text command.
template <bool SplitLf> std::string encodeUtf8(std::u16string_view in) {
    std::string out;
    out.resize(in.size() * 3);
    char* o = out.data();
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        if (c < 0x80) {
            if (SplitLf && c == u'\n')
                *o++ = '\r';
            *o++ = static_cast<char>(c);
        } else if (isEscape(c)) {
            *o++ = static_cast<char>(c - EscapeBase);
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
                   in[i + 1] < 0xE000) {
            o = putUtf8(o,
                        0x10000 + (static_cast<char32_t>(c - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            *o++ = '?';
        } else {
            o = putUtf8(o, c);
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

size_t decodeEucJp(std::string_view in, char16_t* out, bool joinCrLf) {
    const EucJpTables& t = eucJp();
    size_t n = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            if (!(b == '\r' && joinCrLf && i + 1 < in.size() && in[i + 1] == '\n'))
                out[n++] = static_cast<char16_t>(b);
            continue;
        }
        if (b == 0x8F && i + 2 < in.size()) {
            std::uint16_t c = t.triple[static_cast<unsigned char>(in[i + 1]) << 8 |
                                       static_cast<unsigned char>(in[i + 2])];
            if (c != 0) {
                out[n++] = c;
                i += 2;
                continue;
            }
        } else if (i + 1 < in.size()) {
            std::uint16_t c = t.pair[b << 8 | static_cast<unsigned char>(in[i + 1])];
            if (c != 0) {
                out[n++] = c;
                ++i;
                continue;
            }
        }
        out[n++] = static_cast<char16_t>(EscapeBase + b);
    }
    return n;
}

// The code of `c` to write after `tail` (the last bytes written, at most
// two, `escaped` telling which of them are escapes): the usual `seq`, unless
// that joins one of those escapes into a character and another code of `c`
// would not. Keeps decode -> encode -> decode the same as decode.
std::uint32_t eucCodeAfterEscapes(const EucJpTables& t, const unsigned char* tail, size_t tailSize,
                                  const bool* escaped, char16_t c, std::uint32_t seq) {
    auto joins = [&](std::uint32_t candidate) {
        unsigned char window[5];
        std::copy_n(tail, tailSize, window);
        int count = static_cast<int>(candidate >> 24);
        for (int k = 0; k < count; ++k)
            window[tailSize + static_cast<size_t>(k)] =
                static_cast<unsigned char>(candidate >> (8 * (count - 1 - k)) & 0xFF);
        size_t size = tailSize + static_cast<size_t>(count);
        for (size_t p = 0; p < tailSize; ++p)
            if (escaped[p] && t.lengthAt(window + p, size - p) > 1)
                return true;
        return false;
    };
    if (!joins(seq))
        return seq;
    auto others = std::equal_range(t.otherCodes.begin(), t.otherCodes.end(),
                                   std::pair<char16_t, std::uint32_t>(c, 0),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = others.first; it != others.second; ++it)
        if (!joins(it->second))
            return it->second;
    return seq;
}

template <bool SplitLf> std::string encodeEucJp(std::u16string_view in) {
    const EucJpTables& t = eucJp();
    std::string out;
    out.reserve(in.size() * 2);
    // Which of the last two bytes written are escapes of bytes that may
    // start a character ([1] the last).
    bool escaped[2] = {false, false};
    auto put = [&](char b, bool isEscape) {
        out += b;
        escaped[0] = escaped[1];
        escaped[1] = isEscape && (static_cast<unsigned char>(b) == 0x8E ||
                                  static_cast<unsigned char>(b) >= 0x8F);
    };
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        if (c < 0x80) {
            if (SplitLf && c == u'\n')
                put('\r', false);
            put(static_cast<char>(c), false);
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) {
            if (c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000)
                ++i;
            put('?', false);
            continue;
        }
        std::uint32_t seq = t.bytes[c];
        if (seq == NoMapping) {
            put('?', false);
            continue;
        }
        if ((escaped[0] || escaped[1]) && !isEscape(c)) {
            size_t tailSize = std::min<size_t>(out.size(), 2);
            seq = eucCodeAfterEscapes(
                t, reinterpret_cast<const unsigned char*>(out.data() + out.size() - tailSize),
                tailSize, escaped + (2 - tailSize), c, seq);
        }
        int count = static_cast<int>(seq >> 24);
        for (int k = count - 1; k >= 0; --k)
            put(static_cast<char>(seq >> (8 * k) & 0xFF), isEscape(c));
    }
    return out;
}

size_t decodeSingle(TextEncoding::Kind kind, std::string_view in, char16_t* out, bool joinCrLf) {
    const SingleByteTables& t = singleByte(kind);
    size_t n = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b == '\r' && joinCrLf && i + 1 < in.size() && in[i + 1] == '\n')
            continue;
        out[n++] = t.single[b];
    }
    return n;
}

template <bool SplitLf> std::string encodeSingle(TextEncoding::Kind kind, std::u16string_view in) {
    const SingleByteTables& t = singleByte(kind);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        if (SplitLf && c == u'\n') {
            out += "\r\n";
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] < 0xE000)
            ++i;
        std::int16_t b = (c >= 0xD800 && c < 0xE000) ? std::int16_t{-1} : t.bytes[c];
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

// East Asian width of a character CP932 cannot hold: 2 for the wide and
// full-width ranges, 1 otherwise.
int eastAsianWidth(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                   (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                   (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                   (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                   (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD)
               ? 2
               : 1;
}

} // namespace

std::string_view TextEncoding::name() const {
    switch (kind_) {
    case Kind::ShiftJis:
        return "Shift_JIS";
    case Kind::Utf8:
        return "UTF-8";
    case Kind::EucJp:
        return "EUC-JP";
    case Kind::Latin1:
        return "ISO-8859-1";
    case Kind::Latin9:
        return "ISO-8859-15";
    case Kind::Windows1252:
        return "Windows-1252";
    case Kind::Ascii:
        return "US-ASCII";
    }
    return "Shift_JIS";
}

size_t TextEncoding::decodeInto(std::string_view bytes, char16_t* out, bool joinCrLf) const {
    switch (kind_) {
    case Kind::ShiftJis:
        return cp932::decodeInto(bytes, out, joinCrLf);
    case Kind::Utf8:
        return decodeUtf8(bytes, out, joinCrLf);
    case Kind::EucJp:
        return decodeEucJp(bytes, out, joinCrLf);
    default:
        return decodeSingle(kind_, bytes, out, joinCrLf);
    }
}

std::u16string TextEncoding::decode(std::string_view bytes) const {
    std::u16string out(bytes.size(), u'\0');
    out.resize(decodeInto(bytes, out.data(), false));
    return out;
}

std::string TextEncoding::encode(std::u16string_view text) const {
    switch (kind_) {
    case Kind::ShiftJis:
        return cp932::encode(text);
    case Kind::Utf8:
        return encodeUtf8<false>(text);
    case Kind::EucJp:
        return encodeEucJp<false>(text);
    default:
        return encodeSingle<false>(kind_, text);
    }
}

std::string TextEncoding::encodeSplittingLf(std::u16string_view text) const {
    switch (kind_) {
    case Kind::ShiftJis:
        return cp932::encodeSplittingLf(text);
    case Kind::Utf8:
        return encodeUtf8<true>(text);
    case Kind::EucJp:
        return encodeEucJp<true>(text);
    default:
        return encodeSingle<true>(kind_, text);
    }
}

int TextEncoding::byteWidth(char16_t c) const {
    if (c < 0x80 || isEscape(c))
        return 1;
    if (c >= 0xDC00 && c < 0xE000)
        return 0;
    switch (kind_) {
    case Kind::ShiftJis:
        return cp932::byteWidth(c);
    case Kind::Utf8:
        return c >= 0xD800 && c < 0xDC00 ? 4 : c < 0x800 ? 2 : 3;
    case Kind::EucJp: {
        if (c >= 0xD800 && c < 0xDC00)
            return 1;
        std::uint32_t seq = eucJp().bytes[c];
        return seq == NoMapping ? 1 : static_cast<int>(seq >> 24);
    }
    default:
        return 1;
    }
}

bool TextEncoding::isEscapedLeadByte(char16_t c) const {
    if (!isEscape(c))
        return false;
    unsigned b = c - EscapeBase;
    switch (kind_) {
    case Kind::ShiftJis:
        return cp932::isLeadByte(static_cast<unsigned char>(b));
    case Kind::EucJp:
        return b == 0x8E || b == 0x8F || b >= 0xA1;
    case Kind::Utf8:
        // A lone lead byte or a partial sequence joins the continuation
        // bytes typed after it.
        return b >= 0x80;
    default:
        return false;
    }
}

std::u16string TextEncoding::roundTrip(std::u16string_view text) const {
    if (kind_ == Kind::ShiftJis)
        return cp932::roundTrip(text);
    return decode(encode(text));
}

size_t TextEncoding::characterLength(std::string_view bytes, size_t pos) const {
    auto b = static_cast<unsigned char>(bytes[pos]);
    if (b < 0x80)
        return 1;
    switch (kind_) {
    case Kind::ShiftJis:
        return cp932::isLeadByte(b) && pos + 1 < bytes.size() &&
                       cp932::detail::tables()
                               .pair[b << 8 | static_cast<unsigned char>(bytes[pos + 1])] !=
                           cp932::detail::NoMapping
                   ? 2
                   : 1;
    case Kind::Utf8: {
        size_t n = readUtf8(bytes, pos).length;
        return n == 0 ? 1 : n;
    }
    case Kind::EucJp:
        return eucJp().lengthAt(reinterpret_cast<const unsigned char*>(bytes.data()) + pos,
                                bytes.size() - pos);
    default:
        return 1;
    }
}

size_t TextEncoding::displayColumns(std::string_view bytes) const {
    if (kind_ == Kind::ShiftJis)
        return bytes.size();
    return displayColumns(decode(bytes));
}

size_t TextEncoding::displayColumns(std::u16string_view units) const {
    size_t columns = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t c = units[i];
        if (c < 0x80 || isEscape(c)) {
            ++columns;
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
            columns += static_cast<size_t>(eastAsianWidth(
                0x10000 + (static_cast<char32_t>(c - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else if (cp932::roundTrips(c)) {
            // What Shift-JIS holds keeps the width its bytes gave it.
            columns += static_cast<size_t>(cp932::byteWidth(c));
        } else {
            columns += static_cast<size_t>(eastAsianWidth(c));
        }
    }
    return columns;
}

std::optional<TextEncoding> encodingFromNlsLang(std::string_view nlsLang) {
    size_t dot = nlsLang.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string set;
    for (char c : nlsLang.substr(dot + 1))
        set += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    using K = TextEncoding::Kind;
    struct Name {
        std::string_view oracle;
        K kind;
    };
    static constexpr Name names[] = {
        {"JA16SJIS", K::ShiftJis},    {"JA16SJISTILDE", K::ShiftJis},
        {"AL32UTF8", K::Utf8},        {"UTF8", K::Utf8},
        {"JA16EUC", K::EucJp},        {"JA16EUCTILDE", K::EucJp},
        {"US7ASCII", K::Ascii},       {"WE8ISO8859P1", K::Latin1},
        {"WE8ISO8859P15", K::Latin9}, {"WE8MSWIN1252", K::Windows1252},
    };
    for (const Name& n : names)
        if (set == n.oracle)
            return TextEncoding(n.kind);
    return std::nullopt;
}

TextEncoding detectEditBufferEncoding(const char* nlsLang, std::string_view bytes) {
    if (nlsLang != nullptr)
        if (std::optional<TextEncoding> named = encodingFromNlsLang(nlsLang))
            return *named;
    bool nonAscii = false;
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t n = readUtf8(bytes, i).length;
        if (n == 0)
            return TextEncoding::shiftJis();
        nonAscii = true;
        i += n;
    }
    return nonAscii ? TextEncoding::utf8() : TextEncoding::shiftJis();
}

} // namespace tarnwick
