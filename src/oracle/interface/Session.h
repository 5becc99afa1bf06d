#pragma once
// The session object (OraSession): opens the database and controls its
// transactions. A new session holds no connection until dbOpenDatabase.
// Thread: any; every call takes the call lock for its own duration.
#include "CallLock.h"
#include "Database.h"
#include "Engine.h"

#include <memory>

namespace tarnwick::oracle {

class Session {
public:
    // clientSet: the character set the session's text is in (Value.h).
    Session(CallLock lock, EngineOpener opener, TextEncoding clientSet = TextEncoding::shiftJis());

    // Opens the connection (replacing one this session had) and returns its
    // database object. Throws DatabaseError when it cannot be opened.
    std::shared_ptr<Database> dbOpenDatabase(const std::string& connectString,
                                             const std::string& logon);
    void BeginTrans();
    void CommitTrans();
    void RollBack();
    // The opened connection is gone (EngineConnection::isDead). Takes no
    // lock: a call that hangs in the old connection cannot hold it up.
    bool isDead() const;
    TextEncoding clientSet() const { return clientSet_; }

private:
    EngineConnection& connection();

    CallLock lock_;
    EngineOpener opener_;
    TextEncoding clientSet_;
    std::shared_ptr<EngineConnection> connection_;
};

} // namespace tarnwick::oracle
