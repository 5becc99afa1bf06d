#pragma once
// Windows-31J (CP932) conversion between the editor's byte text and UTF-16.
//
// Contract:
// - decode() never fails: a byte that starts no valid CP932 character is
//   carried as the private-use code point 0xF700 + byte, and encode() turns
//   that code point back into the same byte, so any byte string survives
//   decode -> encode unchanged, even one that is not CP932 at all. The one
//   exception is a character with two codes (NEC and IBM duplicates such as
//   0x8790 and 0x81E0 for "≒"): it is written back with the code Windows
//   writes for it (restoreUntouched() keeps the original bytes of lines
//   that were not edited). Either way the written bytes read back as the
//   same characters: after the escape of a lead byte a duplicate is written
//   with the code that does not join the escape.
// - encode() never fails: a character CP932 cannot hold (an emoji, a
//   character outside the BMP) becomes '?' (one byte per UTF-16 unit pair
//   or lone unit). A few characters map one way only (U+00A5 -> 0x5C);
//   roundTrip() gives the text exactly as it will read back.
// - byteWidth() is the byte length encode() gives one UTF-16 unit, so
//   positions can be counted without encoding.
// Thread: all functions may be called from any thread; the tables are built
// once, on first use, from the program's own data (TextTableData.h), the
// same on every system.
#include "Cp932Bytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::cp932 {

constexpr char16_t EscapeBase = 0xF700;

std::u16string decode(std::string_view bytes);
std::string encode(std::u16string_view text);

// The same conversions with the editor widget's line ends: decodeInto()
// writes each CR LF as one LF into `out`, which has room for bytes.size()
// units, and returns the units written; encodeSplittingLf() writes each LF as
// CR LF. One pass each, no intermediate copies: they run on every
// whole-text command.
size_t decodeInto(std::string_view bytes, char16_t* out, bool joinCrLf);
std::string encodeSplittingLf(std::u16string_view text);

// True when `c` alone survives encode -> decode unchanged.
bool roundTrips(char16_t c);
// True for the escape of a byte that starts a double-byte character: next
// to a character whose first byte is a trail byte it reads back as one
// double-byte character with it.
bool isEscapedLeadByte(char16_t c);
// The text exactly as it reads back after encode: unencodable characters
// become '?', and an escaped lead byte joins a following trail byte.
std::u16string roundTrip(std::u16string_view text);

// Bytes that encode() writes for the unit `c` (1 or 2). A surrogate pair
// becomes one '?': its high half counts 1, its low half 0.
int byteWidth(char16_t c);

} // namespace tarnwick::cp932
