#pragma once
// The character set text written to a standard stream is shown in, by the
// name the system gives it, for messages recoded to suit the user's
// terminal ("UTF-8", "SHIFT_JIS", "EUC-JP", "ANSI_X3.4-1968", "CP932"...;
// empty when the system names none).
// - Linux: the codeset of the current locale (LC_CTYPE), whether or not the
//   stream is a terminal: the caller has set the locale
//   (setlocale(LC_ALL, "")).
// - Windows: for a console, its output code page ("UTF-8" for 65001, else
//   "CP" and the number); for a stream redirected to a file or pipe, as on
//   Linux, the code page of the current locale ("CP932" from
//   "Japanese_Japan.932", "UTF-8" from ".UTF-8").
// Only the name is given: the bytes the program converts are never recoded.
// Thread: any, once the locale is set.
#include <string>

namespace tarnwick::platform {

enum class StandardStream { Output, Error };

std::string consoleCharset(StandardStream stream);

} // namespace tarnwick::platform
