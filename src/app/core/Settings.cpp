/*
 * Reads the settings file as at most four words and maps the last three to logon, connect string
 * and variable name; writes it back as a section line and three CR LF lines. splitLogon() and
 * joinLogon() take the password off the logon text and put it back, so fileBytes() is given only
 * the user part.
 */
#include "Settings.h"

#include <vector>

namespace tarnwick::settings {
namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

Words readWords(std::string_view bytes) {
    // Words longer than the 2047 bytes older versions could hold are kept
    // whole: cutting them would silently change the setting.
    std::vector<std::string> words;
    size_t i = 0;
    // Scanning stops after the fourth word; later bytes are never looked at. Empty or all-blank
    // input gives no words, so all three fields stay none.
    while (words.size() < 4) {
        while (i < bytes.size() && isSeparator(bytes[i]))
            ++i;
        // Reaching the end here means only separators were left.
        if (i == bytes.size())
            break;
        size_t start = i;
        while (i < bytes.size() && !isSeparator(bytes[i]))
            ++i;
        words.emplace_back(bytes.substr(start, i - start));
    }
    // The first word is a section name and is not checked.
    Words result;
    // A missing word leaves its field none rather than an empty string.
    if (words.size() > 1)
        result.logon = words[1];
    if (words.size() > 2)
        result.connectString = words[2];
    if (words.size() > 3)
        result.variableName = words[3];
    return result;
}

std::string fileBytes(std::string_view logonWithoutPassword, std::string_view connectString,
                      std::string_view variableName) {
    std::string out = "[Environment]\r\n";
    // Values are written unescaped, so one holding a separator reads back as more than one word.
    for (std::string_view line : {logonWithoutPassword, connectString, variableName}) {
        out += line;
        out += "\r\n";
    }
    return out;
}

Logon splitLogon(std::string_view logon) {
    // Only the first "/" splits: "a/b/c" gives user "a" and password "b/c"; "a/" gives an empty
    // password.
    size_t slash = logon.find('/');
    if (slash == std::string_view::npos)
        return {std::string(logon), std::nullopt};
    return {std::string(logon.substr(0, slash)), std::string(logon.substr(slash + 1))};
}

std::string joinLogon(std::string_view word, const std::optional<std::string>& storedPassword) {
    // "scott" with stored "tiger" gives "scott/tiger"; with none stored the word is returned
    // alone.
    if (word.find('/') != std::string_view::npos || !storedPassword)
        return std::string(word);
    return std::string(word) + "/" + *storedPassword;
}

} // namespace tarnwick::settings
