#include "TextSetTables.h"

#include "Cp932.h"

#include <algorithm>
#include <iconv.h>
#include <stdexcept>
#include <string>

namespace tarnwick::textsets {
namespace {

using cp932::EscapeBase;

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

} // namespace

EucJpTables::EucJpTables() {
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

const EucJpTables& eucJp() {
    static const EucJpTables t;
    return t;
}

SingleByteTables::SingleByteTables(const char* name) {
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

} // namespace tarnwick::textsets
