#pragma once
// The SQL*Plus edit-buffer hand-off: which argument names the buffer, how its
// bytes become editor text, and which bytes are written back.
// Pure functions; any thread.
#include "TextEncoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::editbuffer {

// The buffer path when the command line (program name excluded) is exactly
// one argument containing "afiedt.buf" (case-sensitive); otherwise none.
std::optional<std::string> pathFromArguments(const std::vector<std::string>& arguments);

// File bytes -> editor text: read up to the end or the first 0x1A, drop every
// CR, turn every LF into CR LF, then remove the last three bytes (SQL*Plus's
// "/" line), whatever they are.
std::string editorTextFromFile(std::string_view fileBytes);

// How the lines of a buffer end: SQL*Plus on Windows writes CR LF, on Linux
// and Unix LF alone.
enum class LineEnd { CrLf, Lf };

// LF when more lines of the file (up to the first 0x1A) end in LF alone than
// in CR LF; CR LF otherwise, also for a file without line ends.
LineEnd lineEndOf(std::string_view fileBytes);

// Editor text -> file bytes: the text with each CR LF written as `lineEnd`,
// then "/" and the line end when it ends with a line end, the line end, "/"
// and the line end otherwise (also for an empty text).
std::string fileFromEditorText(std::string_view editorText, LineEnd lineEnd = LineEnd::CrLf);

// What saving the editor text writes over a buffer that was read as
// `originalFile` in `encoding`: fileFromEditorText() in the original's line
// end, with the original bytes of every line the user did not edit put back
// (restoreUntouched()), its own line end included. An unedited buffer is
// written back as read, up to the first 0x1A.
std::string savedFile(std::string_view editorText, std::string_view originalFile,
                      const TextEncoding& encoding);

} // namespace tarnwick::editbuffer
