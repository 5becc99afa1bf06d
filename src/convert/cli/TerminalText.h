#pragma once
// Messages for the terminal: UTF-8 text recoded to the encoding of the
// current locale (LC_CTYPE's codeset), so a refusal reads right on a
// Shift-JIS or EUC-JP terminal as well as a UTF-8 one.
//
// Contract: the caller has set the locale (setlocale(LC_ALL, "")). When
// iconv knows no conversion to the codeset, or the text has a character the
// codeset cannot hold, the UTF-8 bytes come back unchanged.
// Thread: safe from any thread once the locale is set.
#include <string>
#include <string_view>

namespace tarnwick::convert::cli {

std::string toTerminalEncoding(std::string_view utf8);

// A message for the terminal: `utf8` recoded as above, with its first "{}"
// replaced by `argument` as it stands (a file name or an argument from the
// command line, whose bytes are already the terminal's).
std::string terminalMessage(std::string_view utf8, std::string_view argument = {});

} // namespace tarnwick::convert::cli
