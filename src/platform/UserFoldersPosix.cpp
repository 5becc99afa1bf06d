/*
 * Both folders come from one helper: an absolute variable is used as it is, otherwise HOME with
 * the default suffix, otherwise an empty string. A path counts as absolute when it starts with
 * '/'.
 */
#include "UserFolders.h"

#include <cstdlib>

namespace tarnwick::platform {
namespace {

std::string xdgFolder(const char* variable, const char* underHome) {
    // A relative value is ignored. For example, XDG_STATE_HOME="state" with HOME="/home/u" gives
    // "/home/u/.local/state".
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + underHome;
    return {};
}

} // namespace

std::string userDataFolder() {
    return xdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string userStateFolder() {
    return xdgFolder("XDG_STATE_HOME", "/.local/state");
}

bool isAbsolutePath(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

} // namespace tarnwick::platform
