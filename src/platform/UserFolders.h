#pragma once
// The user's own folders for the program's data, as each platform names
// them; the program adds "tarnwick/..." below.
//
// Linux (XDG base directories): data in $XDG_DATA_HOME, else
// ~/.local/share; state (recovery copies) in $XDG_STATE_HOME, else
// ~/.local/state. A variable that is set but not an absolute path is
// ignored, as the XDG rules say.
// Windows: both in the user's local application data folder
// (%LOCALAPPDATA%, FOLDERID_LocalAppData), where Qt's QStandardPaths puts
// an application's data too; it is the user's alone and does not roam. An
// absolute XDG_DATA_HOME or XDG_STATE_HOME wins there too, as with the Unix
// tools people run on Windows.
// Empty when the platform names no such folder (no HOME).
// Thread: any; no shared state.
#include <string>

namespace tarnwick::platform {

std::string userDataFolder();
std::string userStateFolder();

// True when `path` is absolute on this platform ("/..." on Linux; "C:\...",
// "C:/..." or "\\server\..." on Windows).
bool isAbsolutePath(const std::string& path);

} // namespace tarnwick::platform
