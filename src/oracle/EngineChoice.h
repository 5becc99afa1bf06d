#pragma once
// Chooses the engine for a connect string: "sqlite:PATH", or a path ending
// in ".db", ".sqlite" or ".sqlite3", opens the embedded SQLite engine; any
// other connect string is an Oracle server's.
// Thread: any (the call lock is the caller's).
#include "Engine.h"

namespace tarnwick::oracle {

bool isSqliteConnectString(const std::string& connectString);

std::unique_ptr<EngineConnection> openEngine(const std::string& connectString,
                                             const std::string& logon,
                                             TextEncoding clientSet = TextEncoding::shiftJis());

// Receives what an engine must tell the user outside any command's result
// (the SQLite engine's statement history cannot be saved, or was damaged
// and set aside): Japanese text, UTF-8, once per cause. Called on the thread
// that ran the statement, the result worker included. Set at start-up,
// before any connection; null sends the texts to standard error.
void setEngineNoticeHandler(std::function<void(const std::string&)> handler);

} // namespace tarnwick::oracle
