#pragma once
// The state the commands share, one instance for the whole process, created
// before the first window and released after the message loop. Texts are
// CP932 byte strings.
// Thread: user-interface thread.
#include <string>
#include <vector>

namespace tarnwick {

struct SharedState {
    // The command line as the system gave it, program name excluded.
    std::vector<std::string> arguments;

    std::string VariableName = "wStrSQL";
    std::string UserPassword = "UID/PWD";
    std::string ConnectString = "DSN";
    int LogonChanged = 0;
    int EditBufferMode = 0;

    // Set when EditBufferMode becomes 1.
    std::string editBufferPath;
    std::string settingsFileName = "Tarnwick.ini";
};

} // namespace tarnwick
