#pragma once
// Paths as the program keeps them (std::string) and as the system takes
// them. On Linux a path is its bytes, given on as they are; on Windows the
// program keeps paths as UTF-8 (what QString::toStdString gives) and the
// system takes UTF-16, so every path that reaches a system call passes
// through here. Any thread may call these.

#include <filesystem>
#include <string>

namespace tarnwick::platform {

// The path the system's calls take, from the program's form.
std::filesystem::path toPath(const std::string& path);

// The program's form of a path the system gave.
std::string fromPath(const std::filesystem::path& path);

} // namespace tarnwick::platform
