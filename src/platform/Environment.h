#pragma once
// The process's environment variables, in the program's form of text: on
// Linux the bytes as they are (getenv, setenv, unsetenv); on Windows UTF-8,
// read and written as UTF-16 (_wgetenv, _wputenv_s, which keep the C
// runtime's copy and the process's environment the same), since the ANSI
// forms lose every character outside the user's code page. Windows has no
// empty variable: setting one to "" removes it.
// Thread: not safe against another thread changing the environment (as
// getenv/setenv).
#include <optional>
#include <string>

namespace tarnwick::platform {

// The value, or nullopt when the variable is not set.
std::optional<std::string> environmentVariable(const char* name);

void setEnvironmentVariable(const char* name, const std::string& value);

void unsetEnvironmentVariable(const char* name);

} // namespace tarnwick::platform
