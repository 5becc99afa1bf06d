#pragma once
// The shared session and database of the database commands, on a scratch
// SQLite file (see ScratchDatabase: its directory and XDG_DATA_HOME go when
// the object ends), with the logon settings the commands read. For tests of
// the commands and their windows; link tarnwick_oracle_sqlite.
#include "LogonSettings.h"
#include "OracleState.h"
#include "ScratchDatabase.h"
#include "SqliteEngine.h"

#include <string>

namespace tarnwick::test {

struct SqliteSession {
    ScratchDatabase scratch;
    std::string connect = scratch.connectString();
    std::string logon = "scott/tiger";
    int logonChanged = 0;
    oracle::OracleState oracle;

    SqliteSession() { oracle.opener = &oracle::sqlite::open; }

    oracle::LogonSettings settings() { return {connect, logon, logonChanged}; }

    // Runs a statement through the engine (committed at once), opening the
    // session first when there is none.
    void run(const std::string& sql) {
        int open = oracle.OraSession ? 0 : 1;
        oracle::ConnectOnDemand(oracle, {connect, logon, open});
        oracle.OraDatabase->CreateDynaset(sql, oracle::DynasetOption::Execute);
    }
};

} // namespace tarnwick::test
