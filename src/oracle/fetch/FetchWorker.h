#pragma once
// The body of the result worker: opens the statement read-only on the given
// database, sends the field names, then reads the rows to the end of the
// result into batches for the user-interface thread (FetchChannel), counting
// them as it goes: each batch carries the rows read so far as the grid's row
// count ("ｶｳﾝﾄ中 r"), the first screenful is sent as soon as it is read, and
// the last batch the total ("N / N", "0/0" without rows). It checks `state`
// for a stop request (2) after opening, after the field count and before
// each row, and while it waits for a free batch slot; a stop, a failure or
// the end of the result ends it, and setting `state` to 0 is its last
// action.
// The rows sent never take more of the grid's model than `memoryBudget`
// (FetchModel::memoryUse()): before a row would pass it the fill ends with
// the rows sent so far (FetchUpdate::cutAt).
// Thread: the worker thread; never touches a widget, never waits for the
// user-interface thread.
#include "Database.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnwick::oracle::ui {

class FetchChannel;

struct FetchRun {
    std::uint64_t run = 0;
    std::string statement; // in the session's character set
    std::shared_ptr<Database> database;
    // FetchState of this run: 1 running, 2 stop requested. Shared, since a
    // run given up by its stop may outlive the controller's state.
    std::shared_ptr<std::atomic<int>> state;
    std::shared_ptr<FetchChannel> channel;
    std::size_t memoryBudget = SIZE_MAX; // bytes of the grid's model
};

void FetchWorker(FetchRun run);

} // namespace tarnwick::oracle::ui
