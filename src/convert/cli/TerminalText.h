#pragma once
// Messages for the terminal: UTF-8 text recoded to the character set the
// terminal shows (platform::consoleCharset: the locale's codeset on Linux,
// the console's output code page on Windows), so a refusal reads right on a
// Shift-JIS or EUC-JP terminal as well as a UTF-8 one. The program's own
// tables do the recoding (TextEncoding), so a message has the same bytes on
// every system.
//
// Contract: the caller has set the locale (setlocale(LC_ALL, "")). When the
// set is none the program holds (or unnamed), or the text has a character
// the set cannot hold, the UTF-8 bytes come back unchanged.
// Thread: safe from any thread once the locale is set.
#include "ConsoleText.h"

#include <string>
#include <string_view>

namespace tarnwick::convert::cli {

// `utf8` recoded for the terminal that `stream` shows (messages go to
// standard error; the help text to standard output).
std::string toTerminalEncoding(std::string_view utf8,
                               platform::StandardStream stream = platform::StandardStream::Error);

// `utf8` recoded to the set the system names `charset` (any case, with or
// without '-' and '_': "SHIFT_JIS", "Shift-JIS", "CP932", "eucJP", "UTF-8",
// "CP65001"...), as above.
std::string toCharset(std::string_view utf8, std::string_view charset);

// A message for standard error: `utf8` recoded as above, with its first
// "{}" replaced by `argument` as it stands (a file name or an argument from
// the command line, whose bytes are already the terminal's).
std::string terminalMessage(std::string_view utf8, std::string_view argument = {});

} // namespace tarnwick::convert::cli
