#include "CommandArguments.h"

#include "NativePath.h"

// windows.h first: shellapi.h needs its definitions.
#include <windows.h>

#include <shellapi.h>

namespace tarnwick::platform {

std::vector<std::string> commandArguments(int, char*[]) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (!wide)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(fromPath(std::filesystem::path(wide[i])));
    LocalFree(wide);
    return arguments;
}

} // namespace tarnwick::platform
