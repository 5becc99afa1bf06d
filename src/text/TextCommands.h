#pragma once
// Whole-text editing commands on CP932 editor bytes. Pure functions; any
// thread.
#include "TextEncoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::textcommands {

// Case conversion that steps over double-byte characters (their second byte
// may look like an ASCII letter) and leaves half-width katakana alone.
// Full-width Latin, Greek and Cyrillic letters are left unchanged on purpose:
// SQL keywords and identifiers are ASCII, and users who type full-width
// letters do so inside literals and comments, where they mean them as typed.
// In UTF-8, EUC-JP and the single-byte sets no byte of a multi-byte
// character is ASCII, so every ASCII letter byte is a letter.
std::string toUpper(std::string_view text, const TextEncoding& encoding = TextEncoding());
std::string toLower(std::string_view text, const TextEncoding& encoding = TextEncoding());

// Indent/unindent of line starts with one tab. The region is the selection
// [start, start + length) clamped to the text (any values are safe), or the
// whole text when length is 0. Only line
// starts inside the region (or at its start) change; see the definitions.
std::string indent(std::string_view text, size_t selStart, size_t selLength);
std::string unindent(std::string_view text, size_t selStart, size_t selLength);

} // namespace tarnwick::textcommands
