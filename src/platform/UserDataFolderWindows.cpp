/*
 * Asks the shell for the Local AppData folder, converts it to UTF-8 and replaces each backslash
 * with '/'. The result is empty when the call fails.
 */
#include "UserDataFolder.h"

#include "NativePath.h"

#include <shlobj.h>

namespace tarnwick::platform {

std::string userDataFolder() {
    PWSTR folder = nullptr;
    std::string out;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK)
        out = fromPath(std::filesystem::path(folder));
    CoTaskMemFree(folder);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace tarnwick::platform
