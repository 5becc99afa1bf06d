#include "TextSetTables.h"

#include "Cp932.h"
#include "TextTableData.h"

#include <algorithm>

namespace tarnwick::textsets {

using cp932::EscapeBase;

EucJpTables::EucJpTables() {
    std::fill_n(pair.get(), 0x10000, 0);
    std::fill_n(triple.get(), 0x10000, 0);
    std::fill_n(bytes.get(), 0x10000, NoMapping);
    // The Microsoft variant of the tables maps the wave dash and its kin as
    // CP932 does (A1C1 <-> U+FF5E), so a text reads the same in both sets.
    using namespace texttables;
    forEachCode(eucJpPair, [&](std::uint16_t code, std::uint16_t point) { pair[code] = point; });
    forEachCode(eucJpTriple,
                [&](std::uint16_t code, std::uint16_t point) { triple[code] = point; });
    // Each character from 0x80 up the lowest of its codes, two bytes before
    // three; then the ones the data encodes otherwise.
    auto add = [&](std::uint16_t point, std::uint32_t seq) {
        if (point >= 0x80 && bytes[point] == NoMapping)
            bytes[point] = seq;
    };
    for (unsigned code = 0; code < 0x10000; ++code)
        if (pair[code] != 0)
            add(pair[code], 2u << 24 | code);
    for (unsigned code = 0; code < 0x10000; ++code)
        if (triple[code] != 0)
            add(triple[code], 3u << 24 | 0x8F0000 | code);
    for (const EncodeException& e : eucJpEncode)
        bytes[e.point] = e.code == NoCode ? NoMapping : e.code;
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

SingleByteTables::SingleByteTables(const texttables::DecodeTable& table) {
    for (unsigned b = 0; b < 0x100; ++b)
        single[b] = static_cast<std::uint16_t>(EscapeBase + b);
    texttables::forEachCode(table,
                            [&](std::uint16_t code, std::uint16_t point) { single[code] = point; });
    std::fill_n(bytes.get(), 0x10000, std::int16_t{-1});
    for (unsigned b = 0; b < 0x100; ++b)
        if (bytes[single[b]] < 0)
            bytes[single[b]] = static_cast<std::int16_t>(b);
    for (unsigned b = 0; b < 0x100; ++b)
        bytes[EscapeBase + b] = static_cast<std::int16_t>(b);
}

const SingleByteTables& singleByte(TextEncoding::Kind kind) {
    switch (kind) {
    case TextEncoding::Kind::Latin9: {
        static const SingleByteTables t(texttables::latin9);
        return t;
    }
    case TextEncoding::Kind::Windows1252: {
        static const SingleByteTables t(texttables::windows1252);
        return t;
    }
    case TextEncoding::Kind::Ascii: {
        static const SingleByteTables t(texttables::ascii);
        return t;
    }
    default: {
        static const SingleByteTables t(texttables::latin1);
        return t;
    }
    }
}

} // namespace tarnwick::textsets
