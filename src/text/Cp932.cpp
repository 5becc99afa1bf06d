#include "Cp932.h"

#include <array>
#include <iconv.h>
#include <memory>
#include <stdexcept>

namespace tarnwick::cp932 {
namespace {

constexpr std::uint16_t NoMapping = 0xFFFF;

struct Tables {
    // Single bytes: code point, or NoMapping.
    std::array<std::uint16_t, 256> single{};
    // Double bytes indexed by (lead << 8 | trail): code point, or NoMapping.
    std::unique_ptr<std::uint16_t[]> pair{new std::uint16_t[0x10000]};
    // Code point -> bytes: < 0x100 one byte, otherwise lead << 8 | trail.
    std::unique_ptr<std::uint16_t[]> bytes{new std::uint16_t[0x10000]};
    // Code point -> survives encode -> decode.
    std::unique_ptr<bool[]> roundTrips{new bool[0x10000]};

    Tables() {
        single.fill(NoMapping);
        std::fill_n(pair.get(), 0x10000, NoMapping);
        std::fill_n(bytes.get(), 0x10000, NoMapping);
        std::fill_n(roundTrips.get(), 0x10000, false);

        iconv_t toUnicode = iconv_open("UTF-16LE", "CP932");
        iconv_t fromUnicode = iconv_open("CP932", "UTF-16LE");
        if (toUnicode == reinterpret_cast<iconv_t>(-1) ||
            fromUnicode == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv has no CP932 converter");

        auto convert = [](iconv_t cd, const char* in, size_t inLen, char* out) -> int {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char* ip = const_cast<char*>(in);
            char* op = out;
            size_t il = inLen, ol = 8;
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
                return -1;
            return static_cast<int>(8 - ol);
        };
        char out[8];
        for (unsigned b = 0; b < 0x100; ++b) {
            char in[1] = {static_cast<char>(b)};
            if (convert(toUnicode, in, 1, out) == 2)
                single[b] = static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) |
                                                       static_cast<unsigned char>(out[1]) << 8);
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                if (convert(toUnicode, in, 2, out) == 2)
                    pair[lead << 8 | trail] =
                        static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) |
                                                   static_cast<unsigned char>(out[1]) << 8);
            }
        }
        for (unsigned c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            int n = convert(fromUnicode, in, 2, out);
            if (n == 1)
                bytes[c] = static_cast<unsigned char>(out[0]);
            else if (n == 2)
                bytes[c] = static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                                      static_cast<unsigned char>(out[1]));
        }
        iconv_close(toUnicode);
        iconv_close(fromUnicode);

        // Escapes of undecodable bytes go back to their byte.
        for (unsigned b = 0; b < 0x100; ++b)
            bytes[EscapeBase + b] = static_cast<std::uint16_t>(b);
        for (unsigned c = 0; c < 0x10000; ++c) {
            std::uint16_t code = bytes[c];
            if (code == NoMapping)
                continue;
            std::uint16_t back = code < 0x100 ? single[code] : pair[code];
            if (code < 0x100 && back == NoMapping)
                back = static_cast<std::uint16_t>(EscapeBase + code);
            roundTrips[c] = back == c;
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

} // namespace

size_t decodeInto(std::string_view in, char16_t* out, bool joinCrLf) {
    const Tables& t = tables();
    size_t n = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            if (b == '\r' && joinCrLf && i + 1 < in.size() && in[i + 1] == '\n')
                continue;
            out[n++] = static_cast<char16_t>(b);
            continue;
        }
        if (isLeadByte(b) && i + 1 < in.size()) {
            std::uint16_t c = t.pair[b << 8 | static_cast<unsigned char>(in[i + 1])];
            if (c != NoMapping) {
                out[n++] = c;
                ++i;
                continue;
            }
        }
        std::uint16_t c = t.single[b];
        out[n++] = c != NoMapping ? c : static_cast<char16_t>(EscapeBase + b);
    }
    return n;
}

std::u16string decode(std::string_view in) {
    std::u16string out;
    out.resize(in.size());
    out.resize(decodeInto(in, out.data(), false));
    return out;
}

namespace {

template <bool SplitLf> std::string encodeText(std::u16string_view in) {
    const Tables& t = tables();
    std::string out;
    out.resize(in.size() * 2);
    char* o = out.data();
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        if (c < 0x80) {
            if (SplitLf && c == u'\n')
                *o++ = '\r';
            *o++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) {
            // A surrogate pair (or a stray half) is one unencodable character.
            if (c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000)
                ++i;
            *o++ = '?';
            continue;
        }
        std::uint16_t code = t.bytes[c];
        if (code == NoMapping) {
            *o++ = '?';
        } else if (code < 0x100) {
            *o++ = static_cast<char>(code);
        } else {
            *o++ = static_cast<char>(code >> 8);
            *o++ = static_cast<char>(code & 0xFF);
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

} // namespace

std::string encode(std::u16string_view in) {
    return encodeText<false>(in);
}

std::string encodeSplittingLf(std::u16string_view in) {
    return encodeText<true>(in);
}

bool roundTrips(char16_t c) {
    return c < 0x80 || tables().roundTrips[c];
}

bool isEscapedLeadByte(char16_t c) {
    return c >= EscapeBase && c <= EscapeBase + 0xFF && isLeadByte(c - EscapeBase);
}

std::u16string roundTrip(std::u16string_view text) {
    // An escaped lead byte joins the next character's first byte when that
    // is a trail byte: 81 then "A" reads back as 81 41, one character.
    for (char16_t c : text)
        if (!roundTrips(c) || isEscapedLeadByte(c))
            return decode(encode(text));
    return std::u16string(text);
}

int byteWidth(char16_t c) {
    if (c < 0x80)
        return 1;
    if (c >= 0xDC00 && c < 0xE000)
        return 0;
    if (c >= 0xD800 && c < 0xDC00)
        return 1;
    std::uint16_t code = tables().bytes[c];
    return code == NoMapping || code < 0x100 ? 1 : 2;
}

} // namespace tarnwick::cp932
