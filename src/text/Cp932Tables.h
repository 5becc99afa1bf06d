#pragma once
// The CP932 code tables that the UTF-16 and UTF-8 conversions share, and the
// one walk over CP932 bytes that both decode with. Used inside src/text only.
// Thread: any (the tables are built once, on first use, from the program's
// own data, TextTableData.h).
#include "Cp932.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::cp932::detail {

constexpr std::uint16_t NoMapping = 0xFFFF;

struct Tables {
    // Single bytes: code point, or NoMapping.
    std::array<std::uint16_t, 256> single{};
    // Double bytes indexed by (lead << 8 | trail): code point, or NoMapping.
    std::unique_ptr<std::uint16_t[]> pair{new std::uint16_t[0x10000]};
    // Code point -> bytes: < 0x100 one byte, otherwise lead << 8 | trail,
    // or NoMapping. Each escape EscapeBase + b gives back the byte b.
    std::unique_ptr<std::uint16_t[]> bytes{new std::uint16_t[0x10000]};
    // Code point -> survives encode -> decode.
    std::unique_ptr<bool[]> roundTrips{new bool[0x10000]};
    // The other codes of characters with more than one (NEC and IBM
    // duplicates): (code point, code) sorted by code point, the code that
    // `bytes` gives left out.
    std::vector<std::pair<char16_t, std::uint16_t>> otherCodes;

    Tables();
};

const Tables& tables();

// The code encode() writes for `c` (not NoMapping) when it follows the
// escape of the lead byte `lead`: the usual one, unless that would join the
// escape into a double-byte character and another code of `c` would not.
// Keeps decode -> encode -> decode the same as decode.
std::uint16_t codeAfterEscapedLead(const Tables& t, unsigned char lead, char16_t c,
                                   std::uint16_t code);

// Calls emit(unit, at, width) for each character of `in` in order: its
// UTF-16 unit (the escape of a byte that starts no character), its byte
// offset and its byte width (1 or 2).
template <class Emit> void decodeCharacters(std::string_view in, Emit&& emit) {
    const Tables& t = tables();
    for (size_t i = 0; i < in.size(); ++i) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            emit(static_cast<char16_t>(b), i, size_t{1});
            continue;
        }
        if (isLeadByte(b) && i + 1 < in.size()) {
            std::uint16_t c = t.pair[b << 8 | static_cast<unsigned char>(in[i + 1])];
            if (c != NoMapping) {
                emit(static_cast<char16_t>(c), i, size_t{2});
                ++i;
                continue;
            }
        }
        std::uint16_t c = t.single[b];
        emit(c != NoMapping ? static_cast<char16_t>(c) : static_cast<char16_t>(EscapeBase + b), i,
             size_t{1});
    }
}

} // namespace tarnwick::cp932::detail
