#pragma once
// What the dictionary windows share with the main window: the session and
// database with the logon settings to open them, the dialogs seam and the
// main editor (the table layout window inserts names into it).
// Thread: user-interface thread.
#include "LogonSettings.h"
#include "OracleState.h"
#include "SessionNotices.h"
#include "SqlEditor.h"

namespace tarnwick {
class UserDialogs;
} // namespace tarnwick

namespace tarnwick::dictionary {

struct DictionaryContext {
    oracle::OracleState& oracle;
    oracle::LogonSettings logon;
    UserDialogs& dialogs;
    SqlEditor& mainEditor;

    // Opens the session when needed, in the main editor's character set,
    // and tells what the session has to tell (a lost connection, a logon
    // warning).
    void connect() const {
        oracle.clientSet = mainEditor.encoding();
        try {
            oracle::ConnectOnDemand(oracle, logon);
        } catch (...) {
            oracle::showSessionNotices(oracle, dialogs, nullptr);
            throw;
        }
        oracle::showSessionNotices(oracle, dialogs, nullptr);
    }
};

} // namespace tarnwick::dictionary
