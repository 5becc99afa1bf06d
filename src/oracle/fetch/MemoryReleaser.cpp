#include "MemoryReleaser.h"

namespace tarnwick::oracle::ui {

MemoryReleaser::~MemoryReleaser() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void MemoryReleaser::release(std::vector<FetchRows> rows) {
    if (rows.empty())
        return;
    {
        std::lock_guard guard(mutex_);
        queue_.push_back(std::move(rows));
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void MemoryReleaser::waitIdle() {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] { return queue_.empty() && !busy_; });
}

void MemoryReleaser::run() {
    std::unique_lock guard(mutex_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, with nothing left
        std::vector<std::vector<FetchRows>> taken;
        taken.swap(queue_);
        busy_ = true;
        guard.unlock();
        taken.clear();
        guard.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace tarnwick::oracle::ui
