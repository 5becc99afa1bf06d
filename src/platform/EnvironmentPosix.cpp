#include "Environment.h"

#include <cstdlib>

namespace tarnwick::platform {

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

void setEnvironmentVariable(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}

void unsetEnvironmentVariable(const char* name) {
    ::unsetenv(name);
}

} // namespace tarnwick::platform
