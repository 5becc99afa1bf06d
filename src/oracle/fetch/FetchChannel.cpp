#include "FetchChannel.h"

#include "FetchUpdate.h"

namespace tarnwick::oracle::ui {

bool FetchChannel::slotFree() {
    std::lock_guard guard(mutex_);
    return queue_.size() < maxInFlight;
}

bool FetchChannel::waitForSlot(const std::function<bool()>& stopRequested) {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [&] { return queue_.size() < maxInFlight || stopRequested(); });
    return queue_.size() < maxInFlight && !stopRequested();
}

void FetchChannel::post(std::shared_ptr<FetchUpdate> update) {
    {
        std::lock_guard guard(mutex_);
        queue_.push_back(std::move(update));
    }
    posted_.fetch_add(1, std::memory_order_relaxed);
    notify_();
}

std::shared_ptr<FetchUpdate> FetchChannel::take() {
    std::shared_ptr<FetchUpdate> update;
    {
        std::lock_guard guard(mutex_);
        if (queue_.empty())
            return nullptr;
        update = std::move(queue_.front());
        queue_.pop_front();
    }
    changed_.notify_all();
    return update;
}

void FetchChannel::wakeForStop() {
    // Taking the mutex orders the stop request before the worker's next
    // look at its wait condition, so the wake-up cannot be lost.
    { std::lock_guard guard(mutex_); }
    changed_.notify_all();
}

} // namespace tarnwick::oracle::ui
