#pragma once
// The settings a database command opens the session with, by reference to
// the program's shared state, so a command always sees their current values.
// Thread: user-interface thread.
#include <string>

namespace tarnwick::oracle {

struct LogonSettings {
    const std::string& connectString;
    const std::string& userPassword;
    int& logonChanged;
};

} // namespace tarnwick::oracle
