#include "UserFolders.h"

#include "NativePath.h"

#include <windows.h>

#include <shlobj.h>

namespace tarnwick::platform {
namespace {

std::string localAppData() {
    PWSTR wide = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &wide)))
        folder = fromPath(std::filesystem::path(wide));
    CoTaskMemFree(wide);
    // '/' between the parts, as the program joins them (Windows takes both).
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    return folder;
}

// An absolute XDG variable wins, as with the Unix tools people run on
// Windows (and so that tests keep their files in a folder of their own).
std::string xdgOr(const wchar_t* variable) {
    if (const wchar_t* value = _wgetenv(variable); value) {
        std::string folder = fromPath(std::filesystem::path(value));
        if (isAbsolutePath(folder))
            return folder;
    }
    return localAppData();
}

} // namespace

std::string userDataFolder() {
    return xdgOr(L"XDG_DATA_HOME");
}

std::string userStateFolder() {
    return xdgOr(L"XDG_STATE_HOME");
}

bool isAbsolutePath(const std::string& path) {
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    if (path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
        path[1] == ':' && slash(path[2]))
        return true;
    return path.size() >= 2 && slash(path[0]) && slash(path[1]);
}

} // namespace tarnwick::platform
