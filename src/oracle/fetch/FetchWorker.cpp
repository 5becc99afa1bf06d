#include "FetchWorker.h"

#include "CommandGuard.h"
#include "FetchChannel.h"
#include "FetchRowsBuilder.h"
#include "FetchUpdate.h"

#include <chrono>
#include <new>
#include <optional>

namespace tarnwick::oracle::ui {

namespace {

using Clock = std::chrono::steady_clock;

// A batch is posted this long after the previous one when a slot is free.
constexpr auto batchInterval = std::chrono::milliseconds(16);
// A batch this large waits for a slot rather than growing further.
constexpr std::size_t batchBytesLimit = 64u << 20;
// Rows between looks at the clock.
constexpr std::int64_t clockStride = 16;
// Rows sent at once, without waiting for the batch interval: more than a
// maximised window shows.
constexpr std::int64_t firstScreenRows = 128;

class Batcher {
public:
    explicit Batcher(FetchRun& run) : run_(run) {}

    bool stopRequested() const { return run_.state->load(std::memory_order_acquire) == 2; }

    FetchUpdate& pending() {
        if (!pending_) {
            pending_ = std::make_shared<FetchUpdate>();
            pending_->run = run_.run;
        }
        return *pending_;
    }

    void header(FetchHeader header) {
        builder_.emplace(header.raw);
        pending().header = std::move(header);
    }

    void addRow(const std::vector<CellView>& cells) { builder_->addRow(cells); }

    // Whether the model stays within the budget with this row added.
    bool fits(const std::vector<CellView>& cells) const {
        std::size_t pending = builder_->storedBoundWith(cells);
        return sent_ <= run_.memoryBudget && pending <= run_.memoryBudget - sent_;
    }

    // Posts the pending batch if it is due and a slot is free; never waits
    // unless the batch has grown too large.
    void flushIfDue() {
        if (builder_ && builder_->byteCount() >= batchBytesLimit) {
            flush();
            return;
        }
        auto now = Clock::now();
        if (now - lastFlush_ >= batchInterval && run_.channel->slotFree())
            post(now);
    }

    // Posts the pending batch, waiting for a slot; false when a stop request
    // came first (the batch is then dropped).
    bool flush() {
        if (!run_.channel->waitForSlot([this] { return stopRequested(); }))
            return false;
        post(Clock::now());
        return true;
    }

private:
    void post(Clock::time_point now) {
        // After a stop nothing more is posted: a run given up by its stop
        // may outlive the window it filled.
        if (stopRequested())
            return;
        if (builder_ && !builder_->empty()) {
            FetchRows rows = builder_->take();
            // The model's list of batches grows by doubling: two entries.
            sent_ += rows.storedBytes() + 2 * sizeof(FetchRows);
            pending().rows.push_back(std::move(rows));
        }
        if (pending_)
            run_.channel->post(std::move(pending_));
        pending_.reset();
        lastFlush_ = now;
    }

    FetchRun& run_;
    std::shared_ptr<FetchUpdate> pending_;
    std::optional<FetchRowsBuilder> builder_;
    // What the rows posted take in the model.
    std::size_t sent_ = 0;
    Clock::time_point lastFlush_ = Clock::now();
};

void fill(FetchRun& run, Batcher& out) {
    using Stage = FetchProgress::Stage;
    out.pending().progress = FetchProgress{Stage::Opening, 0, 0};
    // Shown while the statement opens, which can take long.
    if (!out.flush())
        return;
    Dynaset dynaset = run.database->CreateDynaset(run.statement, DynasetOption::ReadOnly);
    if (out.stopRequested())
        return;
    ResultSet& result = *dynaset.resultSet;
    int fieldCount = result.fieldCount();
    if (out.stopRequested())
        return;
    FetchHeader header;
    for (int i = 0; i < fieldCount; ++i) {
        header.names.push_back(result.fieldName(i));
        header.raw.push_back(result.fieldType(i) >= typecode::LongBinary);
    }
    out.header(std::move(header));
    out.pending().progress = FetchProgress{Stage::Counting, 0, 0};
    if (!out.flush())
        return;

    // The rows are counted as they are read: the grid grows with them, so
    // the first screenful shows as soon as it is read, whatever the size
    // of the result.
    std::vector<CellView> cells;
    cells.reserve(static_cast<std::size_t>(fieldCount));
    std::int64_t read = 0;
    while (!result.isEof()) {
        if (out.stopRequested())
            return;
        result.readRow(cells);
        if (!out.fits(cells)) {
            out.pending().rowCount = read;
            out.pending().cutAt = read;
            out.pending().budget = run.memoryBudget;
            out.pending().progress = FetchProgress{Stage::Cut, read, 0};
            out.pending().finished = true;
            out.flush();
            return;
        }
        out.addRow(cells);
        result.MoveNext();
        ++read;
        if (read == firstScreenRows) {
            out.pending().rowCount = read;
            out.pending().progress = FetchProgress{Stage::Counting, read, 0};
            if (!out.flush())
                return;
        } else if (read % clockStride == 0) {
            out.pending().rowCount = read;
            out.pending().progress = FetchProgress{Stage::Counting, read, 0};
            out.flushIfDue();
        }
    }
    out.pending().rowCount = read;
    out.pending().progress =
        read > 0 ? FetchProgress{Stage::Row, read, read} : FetchProgress{Stage::Counted, 0, 0};
    out.pending().finished = true;
    out.flush();
}

} // namespace

void FetchWorker(FetchRun run) {
    {
        Batcher out(run);
        try {
            fill(run, out);
        } catch (const std::exception& error) {
            // A call ended by a stop request ends the fill like a stop.
            if (!out.stopRequested()) {
                // In the set the error names (the session's, or CP932).
                out.pending().failure = errorText(error).toStdString();
                out.flush();
            }
        }
        // The result set and the batcher are released here, before the
        // state says idle.
    }
    FetchRun finished = std::move(run);
    std::shared_ptr<std::atomic<int>> state = finished.state;
    finished.database.reset();
    finished.channel.reset();
    state->store(0, std::memory_order_release);
}

} // namespace tarnwick::oracle::ui
