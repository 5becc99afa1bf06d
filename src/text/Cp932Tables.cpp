#include "Cp932Tables.h"

#include "TextTableData.h"

#include <algorithm>

namespace tarnwick::cp932::detail {

Tables::Tables() {
    single.fill(NoMapping);
    std::fill_n(pair.get(), 0x10000, NoMapping);
    std::fill_n(bytes.get(), 0x10000, NoMapping);
    std::fill_n(roundTrips.get(), 0x10000, false);

    using namespace texttables;
    forEachCode(cp932Single,
                [&](std::uint16_t code, std::uint16_t point) { single[code] = point; });
    forEachCode(cp932Pair, [&](std::uint16_t code, std::uint16_t point) { pair[code] = point; });
    // Each character the lowest of its codes, single bytes first; then the
    // ones the data encodes otherwise (IBM rather than NEC-selected IBM
    // duplicates, and the one-way U+00A5 -> 0x5C and its kin).
    for (unsigned b = 0; b < 0x100; ++b)
        if (single[b] != NoMapping && bytes[single[b]] == NoMapping)
            bytes[single[b]] = static_cast<std::uint16_t>(b);
    for (unsigned code = 0; code < 0x10000; ++code)
        if (pair[code] != NoMapping && bytes[pair[code]] == NoMapping)
            bytes[pair[code]] = static_cast<std::uint16_t>(code);
    for (const EncodeException& e : cp932Encode)
        bytes[e.point] = e.code == NoCode ? NoMapping : static_cast<std::uint16_t>(e.code);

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
