#include "Cp932Tables.h"

#include <algorithm>
#include <iconv.h>
#include <stdexcept>

namespace tarnwick::cp932::detail {

Tables::Tables() {
    single.fill(NoMapping);
    std::fill_n(pair.get(), 0x10000, NoMapping);
    std::fill_n(bytes.get(), 0x10000, NoMapping);
    std::fill_n(roundTrips.get(), 0x10000, false);

    iconv_t toUnicode = iconv_open("UTF-16LE", "CP932");
    iconv_t fromUnicode = iconv_open("CP932", "UTF-16LE");
    if (toUnicode == reinterpret_cast<iconv_t>(-1) || fromUnicode == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv に CP932 の変換表がありません");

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
                pair[lead << 8 | trail] = static_cast<std::uint16_t>(
                    static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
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
    for (unsigned code = 0; code < 0x10000; ++code) {
        std::uint16_t c = pair[code];
        if (c != NoMapping && bytes[c] != code)
            otherCodes.emplace_back(static_cast<char16_t>(c), static_cast<std::uint16_t>(code));
    }
    std::sort(otherCodes.begin(), otherCodes.end());
}

std::uint16_t codeAfterEscapedLead(const Tables& t, unsigned char lead, char16_t c,
                                   std::uint16_t code) {
    auto joins = [&](std::uint16_t candidate) {
        unsigned first = candidate < 0x100 ? candidate : candidate >> 8;
        return t.pair[lead << 8 | first] != NoMapping;
    };
    if (!joins(code))
        return code;
    auto others = std::equal_range(t.otherCodes.begin(), t.otherCodes.end(),
                                   std::pair<char16_t, std::uint16_t>(c, 0),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = others.first; it != others.second; ++it)
        if (!joins(it->second))
            return it->second;
    return code;
}

const Tables& tables() {
    static const Tables t;
    return t;
}

} // namespace tarnwick::cp932::detail
