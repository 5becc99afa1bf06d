#pragma once
// An engine connection that answers from a script, for the paths the SQLite
// engine cannot produce (a PL/SQL compile error with its line and column, a
// warning, a lost connection). Records every call in order. Like a real
// engine, a connection that is lost stays dead: every later call but the
// rollback (which has nothing left to undo) fails.
#include "Engine.h"

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::test {

class RecordingConnection : public oracle::EngineConnection {
public:
    struct Script {
        std::string errorText; // set by a failing execute/openQuery
        int errorPos = 0;
        bool failExecute = false;
        bool failQuery = false;
        std::int64_t rowsAffected = 0;
        bool committedByServer = false; // DDL on a server that commits it
        bool failingCallLosesConnection = false;
        oracle::ServerWarning warning; // after a successful execute
        std::string logonWarning;
    };

    RecordingConnection(Script script, std::vector<std::string>& calls)
        : script_(std::move(script)), calls_(calls) {
        pending_.text = script_.logonWarning;
    }

    void begin() override { calls_.push_back("begin"); }
    void commit() override {
        calls_.push_back("commit");
        requireAlive();
    }
    void rollback() override { calls_.push_back("rollback"); }
    std::unique_ptr<oracle::EngineResult> openQuery(std::string_view statement,
                                                    const oracle::BoundValues&) override {
        calls_.push_back("query " + std::string(statement));
        requireAlive();
        fail(script_.failQuery);
        return nullptr;
    }
    void checkQuery(std::string_view statement, const oracle::BoundValues&) override {
        calls_.push_back("check " + std::string(statement));
        requireAlive();
        fail(script_.failQuery);
    }
    std::int64_t execute(std::string_view statement, const oracle::BoundValues&) override {
        calls_.push_back("execute " + std::string(statement));
        requireAlive();
        fail(script_.failExecute);
        pending_ = script_.warning;
        return script_.rowsAffected;
    }
    oracle::ServerWarning takeWarning() override { return std::exchange(pending_, {}); }
    bool isDead() const override { return dead_; }
    std::string lastErrorText() const override { return error_; }
    int lastErrorPos() const override { return errorPos_; }
    void resetError() override {
        calls_.push_back("reset");
        error_.clear();
        errorPos_ = 0;
    }
    void interrupt() override {}
    bool cannotRollBack(std::string_view) override { return script_.committedByServer; }

private:
    void fail(bool failing) {
        if (!failing)
            return;
        error_ = script_.errorText;
        errorPos_ = script_.errorPos;
        dead_ = script_.failingCallLosesConnection;
        throw oracle::DatabaseError(error_);
    }
    void requireAlive() {
        if (!dead_)
            return;
        error_ = "ORA-03114: not connected to ORACLE";
        throw oracle::DatabaseError(error_);
    }

    Script script_;
    std::vector<std::string>& calls_;
    std::string error_;
    int errorPos_ = 0;
    bool dead_ = false;
    oracle::ServerWarning pending_;
};

} // namespace tarnwick::test
