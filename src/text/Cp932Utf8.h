#pragma once
// Conversions between CP932 bytes and UTF-8, for the engines: SQLite and an
// AL32UTF8 client session speak UTF-8, the interface speaks CP932.
//
// Contract:
// - toUtf8() follows decode() (Cp932.h): a byte that starts no CP932
//   character is carried as the private-use character U+F700 + byte, so
//   toCp932() gives the same byte back and any byte string survives
//   CP932 -> UTF-8 -> CP932 (but for characters with two codes, written back
//   with the code encode() writes).
// - toCp932() and its forms write '?' for a character CP932 cannot hold and
//   for each byte of a malformed UTF-8 sequence (a stray continuation byte,
//   a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
// - cp932OffsetOf() maps a byte offset of toUtf8(cp932) back to CP932: an
//   offset inside a character gives the start of the character that holds
//   it (where a caret goes); the end, or any offset past it, gives
//   cp932.size().
// Each runs over the text once; writeCp932() copies runs of ASCII without a
// table lookup, as it converts every text cell a query returns.
// Thread: any (the tables are built once, on first use).
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::cp932 {

std::string toUtf8(std::string_view cp932);

std::string toCp932(std::string_view utf8);
// Appends the CP932 form of `utf8` to `out`.
void appendCp932(std::string& out, std::string_view utf8);
// Writes the CP932 form of `utf8` to `out`, which has room for utf8.size()
// bytes (CP932 never takes more); returns the bytes written.
size_t writeCp932(char* out, std::string_view utf8);

size_t cp932OffsetOf(std::string_view cp932, size_t utf8Offset);

} // namespace tarnwick::cp932
