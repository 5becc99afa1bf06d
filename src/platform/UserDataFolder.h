#pragma once
// The folder the user's data files belong in, with '/' between its parts
// (which Windows takes too), or empty when the environment names none.
// Linux: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// Windows: the Local AppData folder (SHGetKnownFolderPath), private to the
// user by its access list.
// Thread: any.
#include <string>

namespace tarnwick::platform {

std::string userDataFolder();

} // namespace tarnwick::platform
