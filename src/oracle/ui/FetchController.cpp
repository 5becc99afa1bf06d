#include "FetchController.h"

#include "Database.h"
#include "FetchChannel.h"
#include "FetchModel.h"
#include "FetchUpdate.h"
#include "FetchWorker.h"
#include "MemoryBudget.h"
#include "Sjis.h"
#include "WorkerThread.h"

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::oracle::ui {

namespace {

QString progressText(const FetchProgress& progress) {
    switch (progress.stage) {
    case FetchProgress::Stage::Opening:
        return u"抽出中"_s;
    case FetchProgress::Stage::Counting:
        if (progress.row == 0)
            return u"ｶｳﾝﾄ中"_s;
        return u"ｶｳﾝﾄ中 "_s + QString::number(progress.row);
    case FetchProgress::Stage::Counted:
        return u"0/"_s + QString::number(progress.total);
    case FetchProgress::Stage::Row:
        return QString::number(progress.row) + u" / "_s + QString::number(progress.total);
    case FetchProgress::Stage::Cut:
        return (progress.total > 0 ? u"%1 / %2"_s.arg(progress.row).arg(progress.total)
                                   : QString::number(progress.row)) +
               u" メモリ上限で中断"_s;
    }
    return {};
}

} // namespace

FetchController::FetchController(FetchModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(this, &FetchController::batchPosted, this, &FetchController::drain,
            Qt::QueuedConnection);
}

void FetchController::drain() {
    if (!channel_)
        return;
    // Batches of a run replaced meanwhile went with its channel; a signal
    // of that run may take the new run's batches early, in order.
    while (auto update = channel_->take())
        apply(*update);
}

FetchController::~FetchController() {
    StopFetch();
    joinWorker();
}

void FetchController::joinWorker() {
    thread_.reset();
}

void FetchController::StartFetch(std::string statement, std::shared_ptr<Database> database) {
    if (!database)
        throw std::invalid_argument("データベースが開かれていません。");
    StopFetch();
    // The previous worker has set the state to idle as its last action; only
    // its thread's exit is left.
    joinWorker();
    FetchStatement = std::move(statement);
    acceptedRun_ = ++lastRun_;
    appliedBatches_ = 0;
    headerShown_ = false;
    database_ = std::move(database);
    model_.setEncoding(database_->clientSet());
    // The worker only emits batchPosted() (queued to drain()); the batches
    // themselves travel through the channel's lock.
    channel_ = std::make_shared<FetchChannel>([this] { emit batchPosted(); });
    FetchState->store(1, std::memory_order_release);
    FetchRun run{lastRun_,   FetchStatement, database_,
                 FetchState, channel_,       memoryBudget_ ? memoryBudget_ : defaultMemoryBudget()};
    thread_ = std::make_unique<WorkerThread>(
        workerStackSize, [run = std::move(run)]() mutable { FetchWorker(std::move(run)); });
}

void FetchController::StopFetch() {
    int running = 1;
    if (!FetchState->compare_exchange_strong(running, 2, std::memory_order_acq_rel))
        return;
    // What the stopped run still has on its way is dropped: the grid keeps
    // the rows it has.
    acceptedRun_ = 0;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + stopTimeout_;
    Clock::time_point lastInterrupt{};
    while (FetchState->load(std::memory_order_acquire) != 0) {
        // Repeated, because an engine may lose an interrupt that arrives
        // between two calls of the worker; an engine for which a repeat
        // costs something acts on the first only.
        auto now = Clock::now();
        if (now - lastInterrupt >= std::chrono::milliseconds(2)) {
            database_->interrupt();
            channel_->wakeForStop();
            lastInterrupt = now;
        }
        if (now >= deadline) {
            abandonWorker();
            clearIfNoHeader();
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    database_->clearInterrupt();
    clearIfNoHeader();
}

void FetchController::clearIfNoHeader() {
    if (headerShown_)
        return;
    releaser_.release(model_.release());
    model_.setProgress(u"抽出中断"_s);
}

void FetchController::abandonWorker() {
    // The worker's call did not end: the connection does not answer. It
    // is given up; the worker keeps its own state (still "stop requested")
    // and references, and ends whenever its call returns.
    database_->markDead();
    thread_->detach();
    thread_.reset();
    FetchState = std::make_shared<std::atomic<int>>(0);
    database_.reset();
}

void FetchController::apply(FetchUpdate& update) {
    if (update.run != acceptedRun_)
        return;
    ++appliedBatches_;
    // The earlier result's rows go on the releaser's thread.
    if (update.header) {
        headerShown_ = true;
        releaser_.release(
            model_.setHeader(std::move(update.header->names), std::move(update.header->raw)));
    }
    if (update.rowCount)
        model_.setRowCount(*update.rowCount);
    for (FetchRows& rows : update.rows)
        model_.appendRows(std::move(rows));
    if (update.progress)
        model_.setProgress(progressText(*update.progress));
    if (update.cutAt) {
        model_.keepRows(*update.cutAt);
        emit budgetReached(*update.cutAt, update.progress ? update.progress->total : 0,
                           update.budget);
    }
    if (update.failure) {
        QString text = QString::fromStdString(*update.failure);
        emit fillEnded(text.isEmpty() ? u"エラー"_s : text);
    } else if (update.finished) {
        emit fillEnded(QString());
    }
}

} // namespace tarnwick::oracle::ui
