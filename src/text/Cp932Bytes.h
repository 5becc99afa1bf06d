#pragma once
// Byte-level helpers for CP932 text: which bytes start a double-byte
// character, and ASCII case changes that step over double-byte characters
// (their second byte may look like an ASCII letter). Half-width katakana
// and full-width letters are left alone.
// Pure functions. Thread: any.
#include <string>
#include <string_view>

namespace tarnwick::cp932 {

// True for the first byte of a double-byte character.
inline bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// One byte upper-cased when it is an ASCII letter a-z.
inline char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The ASCII letters of CP932 text upper- or lower-cased.
std::string upperAscii(std::string_view text);
std::string lowerAscii(std::string_view text);

} // namespace tarnwick::cp932
