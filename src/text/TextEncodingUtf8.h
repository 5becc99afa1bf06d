#pragma once
// Conversions between the bytes of a TextEncoding and UTF-8, for the
// engines: SQLite and an AL32UTF8 client session speak UTF-8, the database
// interface speaks the session's set.
//
// Contract (for Shift-JIS exactly that of Cp932Utf8.h):
// - toUtf8() carries a byte that starts no character of the set as the
//   private-use character U+F700 + byte, and fromUtf8() turns that back into
//   the byte, so any byte string survives toUtf8 -> fromUtf8. For UTF-8 both
//   are copies: the bytes go through as they are.
// - fromUtf8() writes '?' for a character the set cannot hold and for each
//   byte of a malformed UTF-8 sequence (but in UTF-8, which copies).
// - writeFromUtf8() needs room for maxFromUtf8(encoding, utf8.size())
//   bytes: the UTF-8 size, but for EUC-JP, where a character of two UTF-8
//   bytes may take three (é is 8F AB B1 in JIS X 0212).
// - offsetFromUtf8() maps a byte offset of toUtf8(bytes) back to `bytes`: an
//   offset inside a character gives the start of that character; the end,
//   or any offset past it, gives bytes.size().
// Thread: any (the tables are built once, on first use).
#include "TextEncoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

std::string toUtf8(const TextEncoding& encoding, std::string_view bytes);
std::string fromUtf8(const TextEncoding& encoding, std::string_view utf8);
void appendFromUtf8(const TextEncoding& encoding, std::string& out, std::string_view utf8);
size_t maxFromUtf8(const TextEncoding& encoding, size_t utf8Bytes);
size_t writeFromUtf8(const TextEncoding& encoding, char* out, std::string_view utf8);
size_t offsetFromUtf8(const TextEncoding& encoding, std::string_view bytes, size_t utf8Offset);

} // namespace tarnwick
