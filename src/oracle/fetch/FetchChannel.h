#pragma once
// The path of one run's batches from the worker to the user-interface
// thread. The worker puts a batch in the queue and the notifier posts one
// queued invocation for it; the user-interface thread takes the batch out
// there. At most two batches are in flight: a batch holds its slot until it
// is taken. A worker waiting for a slot wakes on a stop request as well.
// Thread: slotFree(), waitForSlot() and post() on the worker; take() and
// wakeForStop() on the user-interface thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tarnwick::oracle::ui {

struct FetchUpdate;

class FetchChannel {
public:
    static constexpr int maxInFlight = 2;

    // Called on the worker once per posted batch; must arrange a later
    // take() on the user-interface thread.
    using Notify = std::function<void()>;

    explicit FetchChannel(Notify notify) : notify_(std::move(notify)) {}

    bool slotFree();
    // Waits for a free slot; false when `stopRequested` turned true first.
    bool waitForSlot(const std::function<bool()>& stopRequested);
    // Queues the batch in a slot (never blocks) and notifies.
    void post(std::shared_ptr<FetchUpdate> update);

    // The oldest batch, freeing its slot; null when none is queued.
    std::shared_ptr<FetchUpdate> take();
    // A stop was requested: wakes a worker waiting for a slot.
    void wakeForStop();

    int posted() const { return posted_.load(std::memory_order_relaxed); }

private:
    Notify notify_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<FetchUpdate>> queue_;
    std::atomic<int> posted_{0};
};

} // namespace tarnwick::oracle::ui
