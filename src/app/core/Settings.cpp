#include "Settings.h"

namespace tarnwick::settings {
namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

Words readWords(std::string_view bytes) {
    // Words longer than the 2047 bytes older versions could hold are kept
    // whole: cutting them would silently change the setting.
    std::optional<std::string>* slots[] = {nullptr, nullptr, nullptr, nullptr};
    Words words;
    slots[1] = &words.logon;
    slots[2] = &words.connectString;
    slots[3] = &words.variableName;
    size_t index = 0, i = 0;
    while (index < 4) {
        while (i < bytes.size() && isSeparator(bytes[i]))
            ++i;
        if (i == bytes.size())
            break;
        size_t start = i;
        while (i < bytes.size() && !isSeparator(bytes[i]))
            ++i;
        if (slots[index])
            *slots[index] = std::string(bytes.substr(start, i - start));
        ++index;
    }
    return words;
}

std::string fileBytes(std::string_view logonWithoutPassword, std::string_view connectString,
                      std::string_view variableName) {
    std::string out = "[Environment]\r\n";
    for (std::string_view line : {logonWithoutPassword, connectString, variableName}) {
        out += line;
        out += "\r\n";
    }
    return out;
}

Logon splitLogon(std::string_view logon) {
    size_t slash = logon.find('/');
    if (slash == std::string_view::npos)
        return {std::string(logon), std::nullopt};
    return {std::string(logon.substr(0, slash)), std::string(logon.substr(slash + 1))};
}

std::string joinLogon(std::string_view word, const std::optional<std::string>& storedPassword) {
    if (word.find('/') != std::string_view::npos || !storedPassword)
        return std::string(word);
    return std::string(word) + "/" + *storedPassword;
}

} // namespace tarnwick::settings
