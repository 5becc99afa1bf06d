#pragma once
// glibc's conversion tables of the character sets the editor holds, read
// through iconv one entry at a time: what the committed tables (*Data.cpp
// here) were generated from by GenerateTextTables.cpp, and what a Linux
// test compares them with entry for entry. Linux only: nothing the program
// builds includes it.
// Thread: any (each call opens its own converters).
#include <array>
#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick::texttables::glibc {

// An entry with no mapping.
constexpr std::uint32_t None = 0xFFFFFFFF;

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv knows no conversion from ") + from +
                                     " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The bytes one whole conversion of `in` gives, or -1.
    int convert(const char* in, std::size_t inLen, char* out, std::size_t outRoom) const {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in);
        char* op = out;
        std::size_t il = inLen, ol = outRoom;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0)
            return -1;
        return static_cast<int>(outRoom - ol);
    }

    // The one UTF-16 unit `in` decodes to (converter to UTF-16LE), or None.
    std::uint32_t unit(const char* in, std::size_t inLen) const {
        char out[8];
        if (convert(in, inLen, out, sizeof out) != 2)
            return None;
        return static_cast<std::uint32_t>(static_cast<unsigned char>(out[0]) |
                                          static_cast<unsigned char>(out[1]) << 8);
    }

    // The bytes of the code point `c` (converter from UTF-16LE), big-endian,
    // and their count; count 0 when there are none.
    std::uint32_t bytes(unsigned c, int& count) const {
        char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        char out[8];
        count = convert(in, 2, out, sizeof out);
        if (count < 1 || count > 3) {
            count = 0;
            return 0;
        }
        std::uint32_t seq = 0;
        for (int i = 0; i < count; ++i)
            seq = seq << 8 | static_cast<unsigned char>(out[i]);
        return seq;
    }

private:
    iconv_t cd_;
};

inline bool isSurrogate(unsigned c) {
    return c >= 0xD800 && c < 0xE000;
}

// CP932 (Windows-31J).
struct Cp932 {
    std::vector<std::uint32_t> single = std::vector<std::uint32_t>(0x100, None); // byte ->
    // code point
    std::vector<std::uint32_t> pair = std::vector<std::uint32_t>(0x10000, None); // lead << 8 |
    // trail -> code point
    // Code point -> a byte (< 0x100) or lead << 8 | trail.
    std::vector<std::uint32_t> encode = std::vector<std::uint32_t>(0x10000, None);
};

inline Cp932 readCp932() {
    Cp932 t;
    Converter toUnicode("UTF-16LE", "CP932"), fromUnicode("CP932", "UTF-16LE");
    for (unsigned b = 0; b < 0x100; ++b) {
        char in[1] = {static_cast<char>(b)};
        t.single[b] = toUnicode.unit(in, 1);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0)
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            t.pair[lead << 8 | trail] = toUnicode.unit(in, 2);
        }
    }
    for (unsigned c = 0; c < 0x10000; ++c) {
        if (isSurrogate(c))
            continue;
        int count = 0;
        std::uint32_t seq = fromUnicode.bytes(c, count);
        if (count == 1 || count == 2)
            t.encode[c] = seq;
    }
    return t;
}

// EUC-JP as Microsoft maps it (EUC-JP-MS: the wave dash and its kin as in
// CP932, A1C1 <-> U+FF5E).
struct EucJp {
    // lead << 8 | trail -> code point: 8E + half-width katakana and the two
    // bytes of JIS X 0208 (and IBM and user-defined rows).
    std::vector<std::uint32_t> pair = std::vector<std::uint32_t>(0x10000, None);
    // The two bytes after 8F (JIS X 0212) -> code point.
    std::vector<std::uint32_t> triple = std::vector<std::uint32_t>(0x10000, None);
    // Code point (>= 0x80) -> count << 24 | bytes big-endian.
    std::vector<std::uint32_t> encode = std::vector<std::uint32_t>(0x10000, None);
};

inline EucJp readEucJp() {
    EucJp t;
    Converter toUnicode("UTF-16LE", "EUC-JP-MS"), fromUnicode("EUC-JP-MS", "UTF-16LE");
    for (unsigned trail = 0xA1; trail <= 0xDF; ++trail) {
        char in[2] = {'\x8E', static_cast<char>(trail)};
        t.pair[0x8E00 | trail] = toUnicode.unit(in, 2);
    }
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            char in[3] = {'\x8F', static_cast<char>(lead), static_cast<char>(trail)};
            t.pair[lead << 8 | trail] = toUnicode.unit(in + 1, 2);
            t.triple[lead << 8 | trail] = toUnicode.unit(in, 3);
        }
    for (unsigned c = 0x80; c < 0x10000; ++c) {
        if (isSurrogate(c))
            continue;
        int count = 0;
        std::uint32_t seq = fromUnicode.bytes(c, count);
        if (count > 0)
            t.encode[c] = static_cast<std::uint32_t>(count) << 24 | seq;
    }
    return t;
}

// A single-byte set: byte -> code point.
inline std::array<std::uint32_t, 0x100> readSingleByte(const char* name) {
    std::array<std::uint32_t, 0x100> t{};
    Converter toUnicode("UTF-16LE", name);
    for (unsigned b = 0; b < 0x100; ++b) {
        char in[1] = {static_cast<char>(b)};
        t[b] = toUnicode.unit(in, 1);
    }
    return t;
}

} // namespace tarnwick::texttables::glibc
