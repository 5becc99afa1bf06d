/*
 * Converts between the program's UTF-8 path strings and the UTF-16 paths that Windows calls take.
 * Each direction calls the converter twice: once with no buffer to learn the length, then to fill
 * a buffer of that length.
 */
#include "NativePath.h"

#include <windows.h>

namespace tarnwick::platform {

std::filesystem::path toPath(const std::string& path) {
    // An empty input returns at once; a length of 0 cannot be given to the converter.
    if (path.empty())
        return {};
    // n counts UTF-16 units, not bytes: "é" is two UTF-8 bytes but gives n = 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
    return std::filesystem::path(wide);
}

std::string fromPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty())
        return {};
    // n counts bytes here, so one UTF-16 unit for "日" gives n = 3.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

} // namespace tarnwick::platform
