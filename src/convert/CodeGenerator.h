#pragma once
// Wraps bare SQL into program code that builds the same text in a string
// variable, one double-quoted literal per non-blank SQL line.
//
// Contract:
// - A text holding a double quote byte is refused (it is taken to be code
//   already); no SQL byte is ever escaped.
// - CR bytes are dropped wherever they stand; LF ends a line. A line whose
//   bytes are all <= 0x20 emits nothing and its bytes are kept for the
//   start of the next emitted line. An emitted line carries the collected
//   bytes with trailing bytes <= 0x20 removed and one blank added.
// - VisualBasic: header `V = ""`, lines `V = V & "L "`.
//   Cpp: header `V  = "";`, lines `V += "L ";`.
//   Ostrand: header `print( `, lines `\t"L ",`, and always a last element
//   without comma (holding only the blank when the text ends in a line end
//   or a blank line) followed by `);`. Ostrand ignores `variableName`.
// - `variableName` is used unchanged; every output line ends in CR LF.
// Thread: pure function, safe from any thread.
#include "Conversion.h"

#include <string_view>

namespace tarnwick::convert {

enum class CodeStyle { VisualBasic, Cpp, Ostrand };

Conversion generateCode(CodeStyle style, std::string_view sql, std::string_view variableName);

} // namespace tarnwick::convert
