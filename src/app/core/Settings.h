#pragma once
// The settings file "Tarnwick.ini" and the logon text's password part.
// The file is read as words (runs of bytes other than blank, TAB, LF, CR,
// VT, FF): the first word is skipped, the next three are the logon user,
// the connect string and the variable name. It is written as four CR LF
// lines: "[Environment]", user, connect string, variable name.
// Pure functions; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::settings {

struct Words {
    std::optional<std::string> logon;
    std::optional<std::string> connectString;
    std::optional<std::string> variableName;
};

Words readWords(std::string_view fileBytes);

std::string fileBytes(std::string_view logonWithoutPassword, std::string_view connectString,
                      std::string_view variableName);

// "user/password": the text before the first "/" and, when there is a "/",
// everything after it (possibly empty).
struct Logon {
    std::string user;
    std::optional<std::string> password;
};
Logon splitLogon(std::string_view logon);

// The logon text rebuilt from the file's word and the stored password. A word
// that already holds a "/" is a whole logon text kept from an older file and
// is taken as it stands.
std::string joinLogon(std::string_view word, const std::optional<std::string>& storedPassword);

} // namespace tarnwick::settings
