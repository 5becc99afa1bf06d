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
#include <vector>

namespace tarnwick::oracle {

// What a command is to tell the user after ConnectOnDemand, once.
struct SessionNotice {
    enum class Kind {
        ConnectionLost, // the old session was gone; a new one was opened
        LogonWarning,   // the logon succeeded with a warning (text)
    };
    Kind kind;
    std::string text; // the server's warning, in the session's client set
};

struct OracleState {
    CallLock callLock = makeCallLock();
    // Chooses the engine by the connect string; tests put a scripted engine
    // here.
    EngineOpener opener;
    // The client character set a new session speaks: the edit buffer's.
    TextEncoding clientSet = TextEncoding::shiftJis();
    std::shared_ptr<Session> OraSession;
    // Declared after the session: released first.
    std::shared_ptr<Database> OraDatabase;
    // Set when the session was found dead, until a new one is open.
    bool lost = false;
    // Taken and shown by the commands.
    std::vector<SessionNotice> notices;
};

// Opens the session and database when there is no session yet, the logon
// changed (logon.logonChanged != 0), the session is dead (its connection
// lost) or speaks another set than clientSet, then clears logonChanged; else
// reuses both. A dead session adds a
// ConnectionLost notice (once) and gets a new call lock, since a call of the
// old one may still hang; a logon warning adds a LogonWarning notice. A
// failed open keeps neither the old nor the new session and database (a
// half-opened session is no session) and leaves logonChanged unchanged; the
// DatabaseError goes on to the caller and the next command opens anew.
void ConnectOnDemand(OracleState& state, const LogonSettings& logon);

// When the session is dead and that was not yet noticed: marks the state
// lost (the next ConnectOnDemand opens a new session), adds the
// ConnectionLost notice and gives the state a new call lock, since a call
// of the old session may still hang holding the old one.
void NoticeLostSession(OracleState& state);

// Releases the database and the session, then opens both anew; after a
// failure neither is kept.
void Reconnect(OracleState& state, const std::string& connectString,
               const std::string& userPassword);

} // namespace tarnwick::oracle
