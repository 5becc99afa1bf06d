#pragma once
// The database objects the commands share (OraSession, OraDatabase), the call
// lock and the engine opener, and the two ways of opening them.
// Thread: user-interface thread; the worker keeps its own references to the
// database object and never reads this state.
#include "CallLock.h"
#include "Database.h"
#include "LogonSettings.h"
#include "Session.h"

#include <memory>
#include <string>

namespace tarnwick::oracle {

struct OracleState {
    CallLock callLock = makeCallLock();
    // Chooses the engine by the connect string; tests put a scripted engine
    // here.
    EngineOpener opener;
    std::shared_ptr<Session> OraSession;
    // Declared after the session: released first.
    std::shared_ptr<Database> OraDatabase;
};

// Opens the session and database when there is no session yet or the logon
// changed (logon.logonChanged != 0), then clears logonChanged; else reuses
// both. After a failed open OraSession holds the new session, OraDatabase and
// logonChanged are unchanged, and the DatabaseError goes on to the caller.
void ConnectOnDemand(OracleState& state, const LogonSettings& logon);

// Releases the database and the session, then opens both anew.
void Reconnect(OracleState& state, const std::string& connectString,
               const std::string& userPassword);

} // namespace tarnwick::oracle
