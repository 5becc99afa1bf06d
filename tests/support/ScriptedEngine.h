#pragma once
// An engine for tests of the database's users: each statement text maps to
// a scripted result (fields, rows, an error), and opening, counting and
// reading a row can be held at a gate until the test opens it, or slowed by
// a delay. interrupt() ends a held or slowed call with InterruptedError, as
// the real engines end a long call, unless the call is deaf to it (a break
// that never reaches the server): then only the gate ends it. Any thread, like a real engine (the
// database interface serialises the calls).
#include "Database.h"
#include "Engine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace tarnwick::test {

struct ScriptedField {
    std::string name;
    int type = oracle::typecode::Text;
};

struct ScriptedResult {
    std::vector<ScriptedField> fields;
    std::vector<std::vector<oracle::Value>> rows;
    // Non-empty: opening fails with this server error.
    std::string error;
    // Held until release(): the open, the count, reading the row of this
    // 0-based index.
    bool holdOpen = false;
    bool holdCount = false;
    std::size_t holdAtRow = SIZE_MAX;
    // A held open that interrupt() cannot end.
    bool deaf = false;
    std::chrono::microseconds rowDelay{0};
};

class ScriptedConnection : public oracle::EngineConnection {
public:
    enum class Gate { Open, Count, Row };

    void script(const std::string& statement, ScriptedResult result) {
        std::lock_guard guard(mutex_);
        results_[statement] = std::move(result);
    }
    // Lets a held call go on.
    void release(Gate gate) {
        std::lock_guard guard(mutex_);
        released_[static_cast<std::size_t>(gate)] = true;
        changed_.notify_all();
    }
    // A call is now held at the gate.
    bool holding(Gate gate) const { return held_[static_cast<std::size_t>(gate)].load(); }
    int opens() const { return opens_.load(); }
    int interrupts() const { return interrupts_.load(); }
    int clears() const { return clears_.load(); }

    std::unique_ptr<oracle::EngineResult> openQuery(std::string_view statement,
                                                    const oracle::BoundValues&) override;
    std::int64_t execute(std::string_view, const oracle::BoundValues&) override { return 0; }
    void begin() override {}
    void commit() override {}
    void rollback() override {}
    std::string lastErrorText() const override {
        std::lock_guard guard(mutex_);
        return lastError_;
    }
    int lastErrorPos() const override { return 0; }
    void resetError() override {
        std::lock_guard guard(mutex_);
        lastError_.clear();
    }
    void interrupt() override {
        std::lock_guard guard(mutex_);
        ++interrupts_;
        interrupted_ = true;
        changed_.notify_all();
    }
    void clearInterrupt() override { ++clears_; }
    bool isDead() const override { return dead_.load(); }
    void markDead() override { dead_ = true; }

    // Holds the calling engine call until the gate opens (gate given) or the
    // delay passes; throws InterruptedError when interrupted meanwhile.
    void hold(bool* released, std::atomic<bool>* held, std::chrono::microseconds delay,
              bool deaf = false) {
        std::unique_lock guard(mutex_);
        if (held)
            *held = true;
        auto until = std::chrono::steady_clock::now() + delay;
        bool ended = changed_.wait_until(
            guard, released ? std::chrono::steady_clock::time_point::max() : until,
            [&] { return (interrupted_ && !deaf) || (released && *released); });
        (void)ended;
        if (held)
            *held = false;
        if (interrupted_ && !deaf) {
            interrupted_ = false;
            throw oracle::InterruptedError("interrupted");
        }
    }

private:
    friend class ScriptedResultSet;

    void holdAt(Gate gate, bool deaf = false) {
        auto g = static_cast<std::size_t>(gate);
        hold(&released_[g], &held_[g], {}, deaf);
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, ScriptedResult, std::less<>> results_;
    std::string lastError_;
    bool interrupted_ = false;
    // Per gate: released by the test, a call held there now.
    bool released_[3] = {};
    std::atomic<bool> held_[3] = {};
    std::atomic<int> opens_{0};
    std::atomic<int> interrupts_{0};
    std::atomic<int> clears_{0};
    std::atomic<bool> dead_{false};
};

class ScriptedResultSet : public oracle::EngineResult {
public:
    ScriptedResultSet(ScriptedConnection& connection, ScriptedResult result)
        : connection_(connection), result_(std::move(result)) {}

    int fieldCount() const override { return static_cast<int>(result_.fields.size()); }
    std::string fieldName(int field) const override { return result_.fields.at(field).name; }
    int fieldType(int field) const override { return result_.fields.at(field).type; }
    bool eof() const override { return row_ >= result_.rows.size(); }
    void moveNext() override {
        if (!eof())
            ++row_;
    }
    std::int64_t recordCount() override {
        if (result_.holdCount)
            connection_.holdAt(ScriptedConnection::Gate::Count);
        return static_cast<std::int64_t>(result_.rows.size());
    }
    oracle::Value value(int field) const override { return result_.rows.at(row_).at(field); }
    void readRow(std::vector<oracle::CellView>& cells) override {
        if (eof())
            throw oracle::DatabaseError("read past the last row");
        if (row_ == result_.holdAtRow)
            connection_.holdAt(ScriptedConnection::Gate::Row);
        if (result_.rowDelay.count() > 0)
            connection_.hold(nullptr, nullptr, result_.rowDelay);
        cells.clear();
        for (const oracle::Value& value : result_.rows[row_])
            cells.push_back({value.kind, value.bytes});
    }

private:
    ScriptedConnection& connection_;
    ScriptedResult result_;
    std::size_t row_ = 0;
};

inline std::unique_ptr<oracle::EngineResult>
ScriptedConnection::openQuery(std::string_view statement, const oracle::BoundValues&) {
    ++opens_;
    ScriptedResult result;
    {
        std::lock_guard guard(mutex_);
        // As a new statement starts, an interrupt that ended nothing is gone.
        interrupted_ = false;
        auto found = results_.find(statement);
        if (found == results_.end()) {
            lastError_ = "ORA-00942: table or view does not exist";
            throw oracle::DatabaseError(lastError_);
        }
        result = found->second;
        if (!result.error.empty()) {
            lastError_ = result.error;
            throw oracle::DatabaseError(lastError_);
        }
    }
    if (result.holdOpen)
        holdAt(Gate::Open, result.deaf);
    return std::make_unique<ScriptedResultSet>(*this, std::move(result));
}

// A database object over a scripted connection, with its own call lock.
inline std::shared_ptr<oracle::Database>
scriptedDatabase(const std::shared_ptr<ScriptedConnection>& connection) {
    return std::make_shared<oracle::Database>(oracle::makeCallLock(), connection);
}

} // namespace tarnwick::test
