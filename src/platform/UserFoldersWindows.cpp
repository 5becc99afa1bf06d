#include "UserFolders.h"

#include "NativePath.h"

#include <shlobj.h>
#include <windows.h>

namespace tarnwick::platform {

bool isAbsolutePath(const std::string& path);

namespace {

std::string localAppData() {
    PWSTR wide = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &wide)))
        folder = fromPath(std::filesystem::path(wide));
    CoTaskMemFree(wide);
    return folder;
}

std::string userDataFolder() {
    return localAppData();
}

std::string userStateFolder() {
    return localAppData();
}

bool isAbsolutePath(const std::string& path) {
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    if (path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
        path[1] == ':' && slash(path[2]))
        return true;
    return path.size() >= 2 && slash(path[0]) && slash(path[1]);
}

} // namespace tarnwick::platform
