#pragma once
// Where the program keeps files for the user, and the checks that make such
// a place private, on top of the platform's user folders and private files.
//
// Recovery copies live in <state folder>/tarnwick/recovery: on Linux
// $XDG_STATE_HOME (absolute only), else ~/.local/state; on Windows
// %LOCALAPPDATA% (platform::userStateFolder).
// Thread: any; no shared state.
#include <string>

namespace tarnwick::userplaces {

// The recovery copies' folder; empty when the platform names no state folder.
std::string recoveryFolder();

// Makes `folder` and its missing parents (new ones private to the user) and
// checks that `folder` itself is a directory, not a link, owned by the user
// and writable by nobody else. False when it is not, or cannot be made.
bool makePrivateFolder(const std::string& folder);
// The same check without making anything: false when `folder` is missing.
bool isPrivateFolder(const std::string& folder);

// The path with every link and "." or ".." resolved; the path itself when
// it cannot be resolved (it does not exist).
std::string canonicalPath(const std::string& path);

// The working directory, canonical; empty when unknown.
std::string workingDirectory();

} // namespace tarnwick::userplaces
