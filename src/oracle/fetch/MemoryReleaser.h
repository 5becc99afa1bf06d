#pragma once
// Lets go of a result's rows away from the user-interface thread: rows
// handed to release() are destroyed on the releaser's own thread, where
// their mappings go back to the system. Unmapping the pages of ten million
// rows takes tens of milliseconds the user-interface thread would spend.
// The thread starts with the first release() and ends with the object,
// after it has let go of everything handed to it.
// Thread: release() and waitIdle() on any thread; the destructor on any
// thread but its own.
#include "FetchRows.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick::oracle::ui {

class MemoryReleaser {
public:
    MemoryReleaser() = default;
    MemoryReleaser(const MemoryReleaser&) = delete;
    MemoryReleaser& operator=(const MemoryReleaser&) = delete;
    ~MemoryReleaser();

    // Takes the rows; returns at once. Nothing to do for no rows.
    void release(std::vector<FetchRows> rows);
    // Returns once every row handed over is gone and its memory given back.
    void waitIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<FetchRows>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tarnwick::oracle::ui
