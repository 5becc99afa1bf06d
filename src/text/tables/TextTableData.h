#pragma once
// The program's own character-set tables: generated once from glibc's iconv
// (scripts/gen-text-tables.sh runs GenerateTextTables.cpp) and kept as data,
// so a text converts the same on every system, whatever that system's own
// conversions say (Windows' code page 20932 reads EUC-JP A1C1 as U+301C, not
// U+FF5E as glibc does). Cp932Tables and TextSetTables build their lookup
// arrays from these on first use.
//
// A decoding table is a list of runs over codes (a byte, lead << 8 | trail,
// or for EUC-JP's three-byte codes the two bytes after 8F), ascending; codes
// outside every run decode to nothing. An encoding follows from it: each code
// point takes the lowest code that decodes to it (one-byte codes before
// two-byte ones before three-byte ones), except the code points listed in
// the set's EncodeException table.
// Thread: constant data.
#include <cstdint>
#include <span>

namespace tarnwick::texttables {

// Codes code .. code + count - 1 decode to consecutive code points from
// `point` when `listed` is false; else to points[point] .. in that order.
struct Run {
    std::uint16_t code;
    std::uint16_t count;
    std::uint16_t point;
    bool listed;
};

struct DecodeTable {
    std::span<const Run> runs;
    std::span<const std::uint16_t> points;
};

// A code point encoded otherwise than by the rule above: to `code` (CP932: a
// byte below 0x100, else lead << 8 | trail; EUC-JP: the byte count << 24 |
// the bytes big-endian), or to nothing when `code` is NoCode.
struct EncodeException {
    std::uint16_t point;
    std::uint32_t code;
};
constexpr std::uint32_t NoCode = 0xFFFFFFFF;

// Windows-31J (CP932): bytes 00-FF, and two-byte codes.
extern const DecodeTable cp932Single;
extern const DecodeTable cp932Pair;
extern const std::span<const EncodeException> cp932Encode;

// EUC-JP as Microsoft maps it: two-byte codes (8E + half-width katakana, and
// JIS X 0208 with the IBM and user-defined rows), the two bytes after 8F
// (JIS X 0212), and code points from 0x80 up that encode otherwise.
extern const DecodeTable eucJpPair;
extern const DecodeTable eucJpTriple;
extern const std::span<const EncodeException> eucJpEncode;

// Single-byte sets, bytes 00-FF.
extern const DecodeTable latin1;      // ISO-8859-1
extern const DecodeTable latin9;      // ISO-8859-15
extern const DecodeTable windows1252; // CP1252
extern const DecodeTable ascii;       // ASCII

// Calls f(code, point) for each code of `t`, in ascending order.
template <class F> void forEachCode(const DecodeTable& t, F&& f) {
    for (const Run& r : t.runs)
        for (unsigned k = 0; k < r.count; ++k)
            f(static_cast<std::uint16_t>(r.code + k),
              r.listed ? t.points[r.point + k] : static_cast<std::uint16_t>(r.point + k));
}

} // namespace tarnwick::texttables
