#pragma once
// What the program's command line asks for before any window exists.
//
// Contract: programRequest() looks at the arguments after the program name.
// A single "--help" or "-h" asks for the help text, a single "--version" for
// the version; anything else (no argument, or an edit-buffer path, which may
// be any text) runs the program as before. helpText() and versionText() end
// in a line end; the help text is UTF-8.
// Thread: pure functions, safe from any thread.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::program {

enum class Request { Run, Help, Version };

Request programRequest(const std::vector<std::string>& arguments);
std::string_view helpText();
std::string versionText();
// The build's version number alone ("0.90"), as versionText() gives it.
std::string_view versionNumber();

} // namespace tarnwick::program
