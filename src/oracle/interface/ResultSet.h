#pragma once
// A result set of a query (the dynaset): its fields, the current row and the
// row count. Every call into the engine takes the call lock for its own
// duration; isEof() answers from the end flag the last MoveNext() (or the
// opening) left, which only this object's calls move (the engine's end
// changes only when its rows are moved through here).
// Thread: any, one thread at a time per object (the worker owns its own).
#include "CallLock.h"
#include "Engine.h"

#include <atomic>
#include <memory>

namespace tarnwick::oracle {

class ResultSet {
public:
    ResultSet(CallLock lock, std::shared_ptr<EngineConnection> connection,
              std::unique_ptr<EngineResult> result);
    ~ResultSet();
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    bool isEof() const;
    void MoveNext();
    std::int64_t RecordCount();

    int fieldCount() const;
    std::string fieldName(int field) const;
    int fieldType(int field) const;
    Value value(int field) const;
    // The current row's cells, one per field; the views stay valid until the
    // next MoveNext() on this result set.
    void readRow(std::vector<CellView>& cells);

private:
    // The engine's end flag after the last call that may move it; read
    // by isEof() without the lock.
    void noteEnd();

    CallLock lock_;
    std::atomic<bool> eof_{false};
    // Kept alive as long as its result set.
    std::shared_ptr<EngineConnection> connection_;
    std::unique_ptr<EngineResult> result_;
};

} // namespace tarnwick::oracle
