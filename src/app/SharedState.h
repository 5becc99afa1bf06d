#pragma once
// The state the commands share, one instance for the whole process, created
// before the first window and released after the message loop. Texts are
// CP932 byte strings.
// Thread: user-interface thread.
#include "EngineChoice.h"
#include "OracleState.h"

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
    // A .sql file named on the command line is open (written back as it is,
    // without the edit buffer's "/" line).
    bool SqlFileMode = false;

    // Set when EditBufferMode becomes 1 or SqlFileMode true: the path and
    // the bytes read from it.
    std::string editBufferPath;
    std::string editBufferBytes;
    std::string settingsFileName = "Tarnwick.ini";
    // Where recovery copies of modified text are kept (RecoveryKeeper);
    // empty keeps none. main() sets the user's folder.
    std::string recoveryFolder;

    // OraSession, OraDatabase and their call lock; the engine is chosen by
    // the connect string.
    oracle::OracleState oracle = withEngineChoice();

private:
    static oracle::OracleState withEngineChoice() {
        oracle::OracleState state;
        state.opener = &oracle::openEngine;
        return state;
    }
};

} // namespace tarnwick
