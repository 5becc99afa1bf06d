#pragma once
// The database object (OraDatabase): creates result sets and runs statements,
// and keeps the last server error.
// Thread: any; every call but interrupt(), clearInterrupt(), isDead() and
// markDead() takes the call lock for its own duration. Those four take no
// lock, so they work while another thread holds it for a long call.
#include "CallLock.h"
#include "Engine.h"
#include "ResultSet.h"

#include <memory>

namespace tarnwick::oracle {

// Options of CreateDynaset.
enum class DynasetOption : int {
    Execute = 0,  // run a non-query statement; rowsAffected counts its rows
    ReadOnly = 4, // open a query read-only; a statement that would write fails
};

struct Dynaset {
    std::unique_ptr<ResultSet> resultSet; // ReadOnly only
    std::int64_t rowsAffected = 0;        // Execute only
};

class Database {
public:
    Database(CallLock lock, std::shared_ptr<EngineConnection> connection,
             TextEncoding clientSet = TextEncoding::shiftJis());

    // The character set of every text this object takes and gives. No lock.
    TextEncoding clientSet() const { return clientSet_; }

    Dynaset CreateDynaset(std::string_view statement, DynasetOption option,
                          const BoundValues& values = {});
    // The check of a query: fails as CreateDynaset(ReadOnly) would, without
    // running the query where the engine can tell without (Oracle).
    void CheckQuery(std::string_view statement, const BoundValues& values = {});
    // A trial run: the statement begun, run and rolled back under one hold
    // of the call lock, so no other call (a result opened by the worker)
    // ever sees what it changed. Returns the warning it left. Throws as
    // CreateDynaset(Execute) would, after the rollback.
    ServerWarning TrialRun(std::string_view statement, const BoundValues& values = {});
    // EngineConnection::takeWarning.
    ServerWarning TakeWarning();
    // EngineConnection::cannotRollBack: a trial run must not send it.
    bool CannotRollBack(std::string_view statement) const;
    std::string LastServerErrText() const;
    int LastServerErrPos() const;
    void LastServerErrReset();

    void interrupt();
    void clearInterrupt();
    bool isDead() const;
    void markDead();

private:
    CallLock lock_;
    std::shared_ptr<EngineConnection> connection_;
    TextEncoding clientSet_;
};

} // namespace tarnwick::oracle
