#pragma once
// The SQL*Plus edit-buffer hand-off: which argument names the buffer, how its
// bytes become editor text, and which bytes are written back.
// Pure functions; any thread.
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

// Editor text -> file bytes: the text, then "/" CR LF when it ends with LF,
// CR LF "/" CR LF otherwise (also for an empty text).
std::string fileFromEditorText(std::string_view editorText);

} // namespace tarnwick::editbuffer
