/*
 * Returns XDG_DATA_HOME when it starts with '/'. Otherwise it returns HOME with "/.local/share"
 * appended when HOME is absolute, and otherwise an empty string.
 */
#include "UserDataFolder.h"

#include <cstdlib>

namespace tarnwick::platform {

std::string userDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/share";
    return {};
}

} // namespace tarnwick::platform
