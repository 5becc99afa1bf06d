#pragma once
// SQLite's English error messages shown in Japanese: a Japanese sentence
// with SQLite's own words unchanged in brackets after it, on one line, so
// nothing of the original (names, the token near a syntax error) is lost:
// "表またはビューが存在しません（no such table: EMPX）。"
//
// A message that starts with a character outside ASCII is already the
// program's own Japanese text and comes back unchanged, as does one that
// starts with "ORA-" (an Oracle-style message). Any other message SQLite may
// give gets a general Japanese sentence before it.
// Thread: any.
#include <string>
#include <string_view>

namespace tarnwick::oracle::sqlite {

// UTF-8 in, UTF-8 out.
std::string japaneseMessage(std::string_view sqliteMessage);

} // namespace tarnwick::oracle::sqlite
