#pragma once
// The shared state of the result fill and its one worker: FetchState (0 idle,
// 1 running, 2 stop requested), FetchStatement, the run counter, and the
// receiving end of the worker's batches, which it applies to the model.
// Batches of any run but the latest accepted one are dropped, so a stopped
// run never changes the grid again, not even with batches still queued.
// Each fill's rows stay within a memory budget (defaultMemoryBudget() when
// the fill starts, unless set); a fill that reaches it ends early with the
// rows read so far, says so in the corner and emits budgetReached().
// One instance per program, owned by the result window.
//
// The worker runs on its own thread with an 8 MiB stack: the engines' calls
// (SQL parsing, sorting, the Oracle client) need far more than a few pages.
// Thread: user-interface thread for every member function; the worker only
// emits batchPosted() (queued to the user-interface thread) and writes
// FetchState.
#include "MemoryReleaser.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnwick::oracle {
class Database;
}

namespace tarnwick::oracle::ui {

class FetchChannel;
class FetchModel;
class WorkerThread;
struct FetchUpdate;

class FetchController : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t workerStackSize = 8u << 20;

    explicit FetchController(FetchModel& model, QObject* parent = nullptr);
    // Stops a running fill and waits for its thread.
    ~FetchController() override;

    // Stores the statement as FetchStatement, sets FetchState to running and
    // starts the worker on `database`, which it keeps for the whole run.
    // Returns at once. A fill still running is stopped first.
    void StartFetch(std::string statement, std::shared_ptr<Database> database);
    // If a fill runs, requests its stop, interrupts a long database call of
    // the worker and waits (without the call lock and without running the
    // event loop) until the worker has ended; then lets the database take
    // calls again (Database::clearInterrupt). Returns at once otherwise.
    // A run stopped before its field names reached the grid leaves no
    // earlier result there: the grid is emptied and its corner says
    // "抽出中断", so no row of another statement passes for this one's.
    // A worker whose call the stop has not ended within the stop timeout
    // (a break that never reached the server) is given up: its database is
    // marked dead, so the next command opens a new session, and StopFetch
    // returns; the worker ends by itself whenever its call returns.
    void StopFetch();
    void setStopTimeout(std::chrono::milliseconds timeout) { stopTimeout_ = timeout; }

    // The memory budget of the grid's model for the fills started from now
    // on; 0 puts back the default.
    void setMemoryBudget(std::size_t bytes) { memoryBudget_ = bytes; }

    int state() const { return FetchState->load(std::memory_order_acquire); }
    const std::string& statement() const { return FetchStatement; }
    // Batches of the latest run applied so far.
    int appliedBatches() const { return appliedBatches_; }
    // Lets go of rows the grid no longer shows, on the releaser's thread.
    void releaseRows(std::vector<FetchRows> rows) { releaser_.release(std::move(rows)); }
    MemoryReleaser& releaser() { return releaser_; }

signals:
    // Emitted by the worker, once per posted batch.
    void batchPosted();
    // The latest run delivered its last batch and the grid shows all its
    // rows: complete, or failed with a (non-empty) error text.
    void fillEnded(const QString& failure);
    // The latest run reached its memory budget: `shown` rows are in the
    // grid, the rest of the `total` (0: not known) were not read. Emitted
    // just before fillEnded().
    void budgetReached(qint64 shown, qint64 total, quint64 budget);

private:
    void drain();
    void apply(FetchUpdate& update);
    void joinWorker();
    void abandonWorker();
    void clearIfNoHeader();

    FetchModel& model_;
    std::shared_ptr<std::atomic<int>> FetchState = std::make_shared<std::atomic<int>>(0);
    std::chrono::milliseconds stopTimeout_{3000};
    std::string FetchStatement;
    std::uint64_t lastRun_ = 0;
    // Batches of this run are applied; 0 accepts none.
    std::uint64_t acceptedRun_ = 0;
    int appliedBatches_ = 0;
    // The latest run's field names have reached the grid.
    bool headerShown_ = false;
    std::size_t memoryBudget_ = 0;
    std::shared_ptr<Database> database_;
    std::shared_ptr<FetchChannel> channel_;
    std::unique_ptr<WorkerThread> thread_;
    MemoryReleaser releaser_;
};

} // namespace tarnwick::oracle::ui
