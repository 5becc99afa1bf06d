#include "Environment.h"

#include "NativePath.h"

#include <cstdlib>
#include <windows.h>

namespace tarnwick::platform {

namespace {

std::wstring wide(const std::string& text) {
    return toPath(text).native();
}

} // namespace

std::optional<std::string> environmentVariable(const char* name) {
    const wchar_t* value = _wgetenv(wide(name).c_str());
    if (!value)
        return std::nullopt;
    return fromPath(std::filesystem::path(value));
}

void setEnvironmentVariable(const char* name, const std::string& value) {
    // An empty value would remove the variable (_wputenv_s's rule).
    _wputenv_s(wide(name).c_str(), wide(value).c_str());
}

void unsetEnvironmentVariable(const char* name) {
    _wputenv_s(wide(name).c_str(), L"");
}

} // namespace tarnwick::platform
