#pragma once
// The conversion tables of the character sets other than Shift-JIS (whose
// tables are Cp932Tables.h), built once from the program's own data
// (TextTableData.h) when a set is first used:
// EUC-JP both ways, and the single-byte sets. TextEncoding's codecs read
// them. Characters a set cannot hold travel as escapes (cp932::EscapeBase).
// Thread: any; each table is built once, then only read.
#include "TextEncoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tarnwick::texttables {
struct DecodeTable;
}

namespace tarnwick::textsets {

// A code point with no bytes in the set (EucJpTables::bytes).
constexpr std::uint32_t NoMapping = 0xFFFFFFFF;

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

    // Built from the EUC-JP data of TextTableData.h.
    EucJpTables();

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

// The tables, built on first use (thread-safe).
const EucJpTables& eucJp();

// The single-byte sets: a byte -> code point table and its reverse.
struct SingleByteTables {
    std::array<std::uint16_t, 256> single{};
    std::unique_ptr<std::int16_t[]> bytes{new std::int16_t[0x10000]}; // -1: none

    // Built from a single-byte table of TextTableData.h; a byte it does
    // not decode reads as its escape.
    explicit SingleByteTables(const texttables::DecodeTable& table);
};

// The tables of a single-byte kind (ISO-8859-1 for any kind not listed),
// built on first use (thread-safe).
const SingleByteTables& singleByte(TextEncoding::Kind kind);

} // namespace tarnwick::textsets
