#include "TextEncoding.h"

#include "Cp932.h"
#include "Cp932Tables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

using cp932::EscapeBase;
constexpr std::uint32_t NoMapping = 0xFFFFFFFF;

bool isEscape(char16_t c) {
    return c >= EscapeBase && c <= EscapeBase + 0xFF;
}

// One conversion of a short sequence through iconv; the output bytes, or -1.
int convertOnce(iconv_t cd, const char* in, size_t inLen, char* out, size_t outRoom) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    size_t il = inLen, ol = outRoom;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
        return -1;
    return static_cast<int>(outRoom - ol);
}

std::uint16_t unit(const char* le) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(le[0]) |
                                      static_cast<unsigned char>(le[1]) << 8);
}

struct Converters {
    iconv_t toUnicode, fromUnicode;
    explicit Converters(const char* name) {
        toUnicode = iconv_open("UTF-16LE", name);
        fromUnicode = iconv_open(name, "UTF-16LE");
        if (toUnicode == reinterpret_cast<iconv_t>(-1) ||
            fromUnicode == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv に変換表がありません: ") + name);
    }
    ~Converters() {
        iconv_close(toUnicode);
        iconv_close(fromUnicode);
    }
};

// EUC-JP: ASCII, 8E + half-width katakana, two bytes of JIS X 0208 (A1-FE
// each) and 8F + two bytes of JIS X 0212.
struct EucJpTables {
    std::unique_ptr<std::uint16_t[]> pair{new std::uint16_t[0x10000]};   // lead<<8|trail
    std::unique_ptr<std::uint16_t[]> triple{new std::uint16_t[0x10000]}; // after 8F
    std::unique_ptr<std::uint32_t[]> bytes{new std::uint32_t[0x10000]};  // code point ->
    // bytes, big-endian in the low 24 bits; the top byte holds the count.
    // The other codes of characters with more than one (JIS X 0212 and IBM
    // duplicates of JIS X 0208 characters), in the form of `bytes`, sorted by
    // code point; the code `bytes` gives is left out.
    std::vector<std::pair<char16_t, std::uint32_t>> otherCodes;

    EucJpTables() {
        std::fill_n(pair.get(), 0x10000, 0);
        std::fill_n(triple.get(), 0x10000, 0);
        std::fill_n(bytes.get(), 0x10000, NoMapping);
        // The Microsoft variant maps the wave dash and its kin as CP932 does
        // (A1C1 <-> U+FF5E), so a text reads the same in both sets.
        Converters cv("EUC-JP-MS");
        char out[8];
        auto add = [&](std::uint16_t code, std::uint32_t seq, int n) {
            if (bytes[code] == NoMapping)
                bytes[code] = static_cast<std::uint32_t>(n) << 24 | seq;
        };
        for (unsigned trail = 0xA1; trail <= 0xDF; ++trail) {
            char in[2] = {'\x8E', static_cast<char>(trail)};
            if (convertOnce(cv.toUnicode, in, 2, out, 8) == 2)
                pair[0x8E00 | trail] = unit(out);
        }
        for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
            for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
                char in3[3] = {'\x8F', static_cast<char>(lead), static_cast<char>(trail)};
                if (convertOnce(cv.toUnicode, in3 + 1, 2, out, 8) == 2)
                    pair[lead << 8 | trail] = unit(out);
                if (convertOnce(cv.toUnicode, in3, 3, out, 8) == 2)
                    triple[lead << 8 | trail] = unit(out);
            }
        for (unsigned c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            int n = convertOnce(cv.fromUnicode, in, 2, out, 8);
            if (n < 1 || n > 3)
                continue;
            std::uint32_t seq = 0;
            for (int i = 0; i < n; ++i)
                seq = seq << 8 | static_cast<unsigned char>(out[i]);
            add(static_cast<std::uint16_t>(c), seq, n);
        }
        for (unsigned b = 0; b < 0x100; ++b)
            bytes[EscapeBase + b] = 1u << 24 | b;
        auto other = [&](std::uint16_t c, std::uint32_t seq) {
            if (c != 0 && bytes[c] != seq)
                otherCodes.emplace_back(static_cast<char16_t>(c), seq);
        };
        for (unsigned code = 0; code < 0x10000; ++code) {
            other(pair[code], 2u << 24 | code);
            other(triple[code], 3u << 24 | 0x8F0000 | code);
        }
        std::sort(otherCodes.begin(), otherCodes.end());
    }

    // Bytes of the character that starts at in[0] (1 for a byte that starts
    // none), as decodeEucJp() reads them.
    size_t lengthAt(const unsigned char* in, size_t size) const {
        if (in[0] < 0x80)
            return 1;
        if (in[0] == 0x8F)
            return size > 2 && triple[in[1] << 8 | in[2]] != 0 ? 3 : 1;
        return size > 1 && pair[in[0] << 8 | in[1]] != 0 ? 2 : 1;
    }
};

const EucJpTables& eucJp() {
    static const EucJpTables t;
    return t;
}

// The single-byte sets: a byte -> code point table and its reverse.
struct SingleByteTables {
    std::array<std::uint16_t, 256> single{};
    std::unique_ptr<std::int16_t[]> bytes{new std::int16_t[0x10000]}; // -1: none

    explicit SingleByteTables(const char* name) {
        std::fill_n(bytes.get(), 0x10000, std::int16_t{-1});
        Converters cv(name);
        char out[8];
        for (unsigned b = 0; b < 0x100; ++b) {
            char in[1] = {static_cast<char>(b)};
            single[b] = convertOnce(cv.toUnicode, in, 1, out, 8) == 2
                            ? unit(out)
                            : static_cast<std::uint16_t>(EscapeBase + b);
            if (bytes[single[b]] < 0)
                bytes[single[b]] = static_cast<std::int16_t>(b);
        }
        for (unsigned b = 0; b < 0x100; ++b)
            bytes[EscapeBase + b] = static_cast<std::int16_t>(b);
    }
};

const SingleByteTables& singleByte(TextEncoding::Kind kind) {
    switch (kind) {
    case TextEncoding::Kind::Latin9: {
        static const SingleByteTables t("ISO-8859-15");
        return t;
    }
    case TextEncoding::Kind::Windows1252: {
        static const SingleByteTables t("CP1252");
        return t;
    }
    case TextEncoding::Kind::Ascii: {
        static const SingleByteTables t("ASCII");
        return t;
    }
    default: {
        static const SingleByteTables t("ISO-8859-1");
        return t;
    }
    }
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
