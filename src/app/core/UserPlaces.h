#pragma once
// Where the program keeps files for the user, and the checks that make such
// a place private; the one place for these platform differences.
//
// Linux: recovery copies live in $XDG_STATE_HOME/tarnwick/recovery (an
// absolute XDG_STATE_HOME only, else ~/.local/state/tarnwick/recovery).
// Windows would use %LOCALAPPDATA%; not built there yet.
// Thread: any; no shared state.
#include <string>

namespace tarnwick::userplaces {

// The recovery copies' folder; empty when neither XDG_STATE_HOME nor HOME
// is an absolute path.
std::string recoveryFolder();

// Makes `folder` and its missing parents (new ones mode 0700) and checks
// that `folder` itself is a directory, not a link, owned by the user and
// writable by nobody else. False when it is not, or cannot be made.
bool makePrivateFolder(const std::string& folder);
// The same check without making anything: false when `folder` is missing.
bool isPrivateFolder(const std::string& folder);

// True while process `pid` runs this same program (a live Tarnwick, not a
// process that got a dead one's number).
bool runsThisProgram(long pid);

// The path with every link and "." or ".." resolved; the path itself when
// it cannot be resolved (it does not exist).
std::string canonicalPath(const std::string& path);

// The working directory, canonical; empty when unknown.
std::string workingDirectory();

} // namespace tarnwick::userplaces
