#pragma once
// A .sql file named on the command line (a double-click in the file
// manager): read into the editor and written back to the same path as a
// plain text file, with none of the edit buffer's "/" line handling.
// Pure functions; any thread.
#include "TextEncoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::sqlfile {

// The path when the command line (program name excluded) is exactly one
// argument whose file name ends in ".sql" (any case) and that is not an
// edit buffer (contains no "afiedt.buf"); otherwise none.
std::optional<std::string> pathFromArguments(const std::vector<std::string>& arguments);

// File bytes -> editor text: every line end (CR LF, LF or a lone CR) becomes
// the editor's CR LF; every other byte stays, a 0x1A and a last "/" line
// included.
std::string editorTextFromFile(std::string_view fileBytes);

// What saving the editor text writes over a file that was read as
// `originalFile` in `encoding`: the text with each CR LF written as the
// original's line end (LF when more of its lines end in LF alone, else
// CR LF), nothing added at the end, and the original bytes of every line the
// user did not edit put back, each with its own line end. An unedited file
// comes back byte for byte, unless it held a lone CR (which the editor shows
// as a line break and writes back as a line end).
std::string savedFile(std::string_view editorText, std::string_view originalFile,
                      const TextEncoding& encoding);

} // namespace tarnwick::sqlfile
