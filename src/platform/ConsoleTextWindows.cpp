#include "ConsoleText.h"

#include <charconv>
#include <clocale>
#include <windows.h>

namespace tarnwick::platform {
namespace {

std::string codePageName(unsigned codePage) {
    return codePage == CP_UTF8 ? std::string("UTF-8") : "CP" + std::to_string(codePage);
}

} // namespace

std::string consoleCharset(StandardStream stream) {
    HANDLE handle =
        GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode))
        if (UINT codePage = GetConsoleOutputCP(); codePage != 0)
            return codePageName(codePage);
    // Redirected: the locale's code page, after the dot of its name.
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    if (!locale)
        return {};
    std::string name(locale);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string set = name.substr(dot + 1);
    if (set.empty())
        return {};
    unsigned codePage = 0;
    const auto [end, error] = std::from_chars(set.data(), set.data() + set.size(), codePage);
    if (error == std::errc() && end == set.data() + set.size())
        return codePageName(codePage);
    return set; // "UTF-8", "utf8"
}

} // namespace tarnwick::platform
