#pragma once
// Where in the editor text a server error points.
//
// Contract:
// - TokenSeparators: the thirteen bytes that end an error token: LF, CR,
//   blank, TAB and , . / * + - ( ) ;. Every byte of a double-byte CP932
//   character is 0x40 or above and never one of them, so a Japanese name
//   is a token like any other.
// - errorTokenLength(text, start): the number of bytes from the 0-based
//   offset `start` up to (not including) the first separator or the end of
//   the text. Marking is forward only. A separator at `start`, a `start` at
//   or beyond the end, and a negative `start` give 0.
// - errorTokenSelection(text, start): the editor selection for an error at
//   `start`: that token, with the start clamped into 0..size of the text
//   (the editor clamps a start beyond the end to the end; a negative start,
//   which no byte of the text can be at, gives the caret at 0).
// - ParseErrorColumn(errorText): the decimal value of the third run of
//   ASCII digits in the whole text (runs counted from its first byte, so in
//   "ORA-06550: line 1, column 7:" the runs are 06550, 1 and 7). A value
//   beyond INT32_MAX gives INT32_MAX: it can only point past the end of a
//   text, where the selection ends up empty anyway. Fewer than three runs
//   throw std::invalid_argument (UTF-8 message).
// Thread: pure functions, any thread.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick::oracle {

inline constexpr std::string_view TokenSeparators = "\n\r ,./*+-\t();";

struct TokenSelection {
    std::size_t start = 0;
    std::size_t length = 0;
    friend bool operator==(const TokenSelection&, const TokenSelection&) = default;
};

std::size_t errorTokenLength(std::string_view text, std::int64_t start);
TokenSelection errorTokenSelection(std::string_view text, std::int64_t start);

std::int32_t ParseErrorColumn(std::string_view errorText);

} // namespace tarnwick::oracle
