#pragma once
// Reduces program code that builds a statement from double-quoted string
// literals (Visual Basic, C++ or Ostrand style) to the bare SQL text.
//
// Contract:
// - A text without any double quote byte (the empty text included) is
//   refused: it is taken to be bare SQL already.
// - Otherwise the bytes inside literals (quotes themselves excluded) and
//   every CR and LF outside them are kept, everything else is dropped. A
//   doubled quote inside a literal flips the literal state twice and so
//   vanishes; a literal left open runs on over line ends.
// - Outside a literal an apostrophe or "//" starts a comment that runs to
//   the next CR or LF. The scan then skips the whole run of CR and LF bytes
//   there and resumes at the run's last two bytes (its only byte for a run
//   of one), so a comment line and the blank lines after it leave one CR LF.
//   A comment with no line end after it ends the scan.
// - Works on bytes: none of the bytes it looks for (0x22 0x27 0x2F 0x0D
//   0x0A) can be part of a double-byte CP932 character.
// Thread: pure function, safe from any thread.
#include "Conversion.h"

#include <string_view>

namespace tarnwick::convert {

Conversion extractSql(std::string_view code);

} // namespace tarnwick::convert
