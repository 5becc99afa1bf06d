// The database interface over a scripted engine: when ConnectOnDemand and
// Reconnect open, what holds after a failed open, and the one call lock.
#include "OracleState.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

using namespace tarnwick::oracle;

namespace {

// What the scripted engine saw.
struct Script {
    std::atomic<int> opened = 0;
    std::atomic<int> alive = 0;    // connections not yet destroyed
    std::atomic<int> inCall = 0;   // calls running right now
    std::atomic<int> overlaps = 0; // calls that found another running
    std::atomic<int> interrupts = 0;
    bool failNextOpen = false;
    int aliveAtLastOpen = -1;
    // Connections opened as number 1 .. deadUpTo are gone.
    std::atomic<int> deadUpTo = 0;
    // The next connection's logon warning.
    std::string logonWarning;
    // A long call waits here until interrupt() releases it.
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic<bool> longCallStarted = false;
};

class ScriptedResult : public EngineResult {
public:
    int fieldCount() const override { return 1; }
    std::string fieldName(int) const override { return "A"; }
    int fieldType(int) const override { return typecode::Text; }
    bool eof() const override { return row_ >= 3; }
    void moveNext() override { ++row_; }
    std::int64_t recordCount() override { return 3; }
    Value value(int) const override { return {ValueKind::Text, std::to_string(row_)}; }
    void readRow(std::vector<CellView>& cells) override { cells.assign(1, {ValueKind::Text, "x"}); }

private:
    int row_ = 0;
};

class ScriptedConnection : public EngineConnection {
public:
    explicit ScriptedConnection(Script& script)
        : script_(script), number_(script.opened), warning_(std::move(script.logonWarning)) {
        ++script_.alive;
        script_.logonWarning.clear();
    }
    ~ScriptedConnection() override { --script_.alive; }

    void begin() override { call(); }
    void commit() override { call(); }
    void rollback() override { call(); }
    std::unique_ptr<EngineResult> openQuery(std::string_view statement,
                                            const BoundValues&) override {
        Call guard(script_);
        if (statement == "LONG") {
            script_.longCallStarted = true;
            std::unique_lock lock(script_.mutex);
            script_.wake.wait(lock, [&] { return script_.released; });
            throw InterruptedError("interrupted");
        }
        return std::make_unique<ScriptedResult>();
    }
    std::int64_t execute(std::string_view, const BoundValues&) override {
        Call guard(script_);
        std::this_thread::yield();
        return 1;
    }
    std::string lastErrorText() const override { return {}; }
    int lastErrorPos() const override { return 0; }
    void resetError() override {}
    bool isDead() const override { return number_ <= script_.deadUpTo; }
    ServerWarning takeWarning() override { return {std::exchange(warning_, {}), false, -1}; }
    void interrupt() override {
        ++script_.interrupts;
        std::lock_guard lock(script_.mutex);
        script_.released = true;
        script_.wake.notify_all();
    }

private:
    struct Call {
        Script& script;
        explicit Call(Script& s) : script(s) {
            if (script.inCall++ != 0)
                ++script.overlaps;
        }
        ~Call() { --script.inCall; }
    };
    void call() { Call guard(script_); }
    Script& script_;
    int number_;
    std::string warning_;
};

class InterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.opener = [this](const std::string&, const std::string&, tarnwick::TextEncoding) {
            script.aliveAtLastOpen = script.alive;
            if (script.failNextOpen) {
                script.failNextOpen = false;
                throw DatabaseError("cannot open");
            }
            ++script.opened;
            return std::make_unique<ScriptedConnection>(script);
        };
    }
    Script script;
    OracleState state;
};

TEST_F(InterfaceTest, ConnectOnDemandOpensOnlyWhenNeeded) {
    int logonChanged = 0;
    ConnectOnDemand(state, {"db", "u/p", logonChanged}); // no session yet
    EXPECT_EQ(script.opened, 1);
    auto session = state.OraSession;
    auto database = state.OraDatabase;
    ConnectOnDemand(state, {"db", "u/p", logonChanged}); // reused
    EXPECT_EQ(script.opened, 1);
    EXPECT_EQ(state.OraSession, session);
    EXPECT_EQ(state.OraDatabase, database);
    logonChanged = 1;
    ConnectOnDemand(state, {"db", "u/p", logonChanged}); // logon changed
    EXPECT_EQ(script.opened, 2);
    EXPECT_EQ(logonChanged, 0);
    EXPECT_NE(state.OraDatabase, database);
}

TEST_F(InterfaceTest, AFailedOpenKeepsNoSessionAndTheFlag) {
    int logonChanged = 0;
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    std::weak_ptr<Database> old = state.OraDatabase;
    logonChanged = -1;
    script.failNextOpen = true;
    EXPECT_THROW(ConnectOnDemand(state, {"db", "u/p", logonChanged}), DatabaseError);
    EXPECT_FALSE(state.OraSession) << "a session whose database did not open is no session";
    EXPECT_FALSE(state.OraDatabase);
    EXPECT_TRUE(old.expired()) << "the old connection is released";
    EXPECT_EQ(logonChanged, -1);
    // Without the flag too, the next command opens anew: it fails the same
    // way or connects, never finds a session without a database.
    logonChanged = 0;
    script.failNextOpen = true;
    EXPECT_THROW(ConnectOnDemand(state, {"db", "u/p", logonChanged}), DatabaseError);
    EXPECT_FALSE(state.OraSession);
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    EXPECT_TRUE(state.OraSession);
    EXPECT_TRUE(state.OraDatabase);
    EXPECT_EQ(script.opened, 2);
}

TEST_F(InterfaceTest, AFailedReopenAfterALostSessionIsTriedAgain) {
    int logonChanged = 0;
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    script.deadUpTo = 1;
    script.failNextOpen = true;
    EXPECT_THROW(ConnectOnDemand(state, {"db", "u/p", logonChanged}), DatabaseError);
    EXPECT_FALSE(state.OraSession);
    EXPECT_FALSE(state.OraDatabase);
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    ASSERT_TRUE(state.OraDatabase);
    EXPECT_FALSE(state.OraSession->isDead());
    EXPECT_EQ(script.opened, 2);
}

TEST_F(InterfaceTest, ADeadSessionIsReplacedOnceWithANoticeAndItsOwnCallLock) {
    int logonChanged = 0;
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    const CallLock oldLock = state.callLock;
    script.deadUpTo = 1;
    // A call hangs in the dead session, holding its lock.
    std::promise<void> hung, over;
    std::thread caller([&] {
        std::lock_guard held(*oldLock);
        hung.set_value();
        over.get_future().wait();
    });
    hung.get_future().wait();
    auto reopened = std::async(std::launch::async, [&] {
        ConnectOnDemand(state, {"db", "u/p", logonChanged});
    });
    const bool done = reopened.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    over.set_value();
    caller.join();
    reopened.get();
    ASSERT_TRUE(done) << "the new session waited for the dead one's lock";
    EXPECT_EQ(script.opened, 2);
    EXPECT_FALSE(state.OraSession->isDead());
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, SessionNotice::Kind::ConnectionLost);
    state.notices.clear();
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    EXPECT_EQ(script.opened, 2) << "the new session is reused";
    EXPECT_TRUE(state.notices.empty()) << "told once";
}

TEST_F(InterfaceTest, ALogonWarningIsNoticedOnce) {
    int logonChanged = 0;
    script.logonWarning = "ORA-28002: the password will expire within 7 days";
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, SessionNotice::Kind::LogonWarning);
    EXPECT_EQ(state.notices[0].text, "ORA-28002: the password will expire within 7 days");
}

TEST_F(InterfaceTest, ReconnectReleasesTheOldConnectionFirst) {
    int logonChanged = 0;
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    std::weak_ptr<Database> old = state.OraDatabase;
    Reconnect(state, "db", "u/p");
    EXPECT_EQ(script.aliveAtLastOpen, 0);
    EXPECT_EQ(script.alive, 1);
    EXPECT_TRUE(old.expired());
    EXPECT_TRUE(state.OraDatabase);
    // A failed reopen leaves neither.
    script.failNextOpen = true;
    EXPECT_THROW(Reconnect(state, "db", "u/p"), DatabaseError);
    EXPECT_FALSE(state.OraSession);
    EXPECT_FALSE(state.OraDatabase);
}

TEST_F(InterfaceTest, CallsFromTwoThreadsNeverOverlapAndInterruptNeedsNoLock) {
    int logonChanged = 0;
    ConnectOnDemand(state, {"db", "u/p", logonChanged});
    std::shared_ptr<Database> database = state.OraDatabase;
    auto hammer = [&] {
        for (int k = 0; k < 2000; ++k) {
            database->CreateDynaset("UPDATE", DynasetOption::Execute);
            auto result = database->CreateDynaset("SELECT", DynasetOption::ReadOnly).resultSet;
            for (; !result->isEof(); result->MoveNext())
                result->value(0);
            state.OraSession->BeginTrans();
            state.OraSession->RollBack();
        }
    };
    std::thread other(hammer);
    hammer();
    other.join();
    EXPECT_EQ(script.overlaps, 0);

    // A long call holds the lock; interrupt() from here still reaches it.
    std::atomic<bool> interrupted = false;
    std::thread worker([&] {
        try {
            database->CreateDynaset("LONG", DynasetOption::ReadOnly);
        } catch (const InterruptedError&) {
            interrupted = true;
        }
    });
    while (!script.longCallStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    database->interrupt();
    worker.join();
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(script.interrupts, 1);
}

} // namespace
