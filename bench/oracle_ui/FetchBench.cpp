// The result window filling 1,000,000 rows x 8 columns (EMP_BIG) on the
// SQLite engine, shown on the offscreen platform, in one run:
// 1. fill time, from StartFetch until the last row is in the model, against
//    a bare loop of sqlite3_step and sqlite3_column_text over the same query
//    (medians of three). Goal: at most 1.3.
// 2. peak resident memory added by the fill (the peak is reset just before
//    it) against the bytes of cell text the bare loop reads. Goal: 1.6.
// 3. the worst lateness of a 5 ms timer on the user-interface thread during
//    the fill. Goal: 30 ms.
// 4. how long StopFetch blocks: between rows (goal 5 ms), during the long
//    open of a sorted query (goal 50 ms), while the rows are counted, just
//    after the header (no goal; shown).
// 5. queued events (batches) per fill. Goal: 1,000.
// 6. time to the first rows on screen: from StartFetch until the grid
//    paints with rows in it, less the engine's own time to its first row
//    (opening the statement and reading one row). Goal: 100 ms, at 1M and
//    at 10M rows.
// 7. the worst timer lateness of a 10M-row fill. Goal: 30 ms. Beside both
//    lateness figures: the longest the thread itself ran between two ticks
//    (on a loaded machine the rest of a lateness is the wait for a core).
// 8. PageDown over 2,000 rows whose cells hold 50,000 characters: key
//    press and repaint, worst of 20. Goal: 50 ms.
// 9. StopFetch while another connection holds the database locked (BEGIN
//    EXCLUSIVE, on a small file of its own). Goal: 50 ms.
// 10. resident memory after the million-row result is replaced by a 4-row
//    one, and after its window is closed, against before the fill. Goal:
//    within 50 MB.
// Usage: bench_oracle_ui [FILE [FILE_10M]]
// FILE_10M (made with 10,000,000 rows when missing, at
// /tmp/tarnwick-bench-10m.db unless given; "-" skips the 10M figures).
#include "AllocatorTuning.h"
#include "Database.h"
#include "EngineChoice.h"
#include "FetchController.h"
#include "FetchModel.h"
#include "Fonts.h"
#include "Form2.h"
#include "ResultGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarnwick::oracle;
using namespace tarnwick::oracle::ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* Query = "SELECT EMPNO, ENAME, JOB, HIREDATE, SAL, COMM, NOTE, PHOTO "
                              "FROM EMP_BIG";
// 2,000 rows whose two text cells hold 50,000 characters each (Japanese
// and ASCII), made by the query itself.
constexpr const char* LongCellQuery =
    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 2000) "
    "SELECT n AS ID, replace(printf('%.10000c', 'x'), 'x', 'データab ') AS NOTE1, "
    "replace(printf('%.10000c', 'x'), 'x', 'ﾒﾓ 12') AS NOTE2 FROM c";
constexpr const char* SortedQuery = "SELECT EMPNO, ENAME, JOB, HIREDATE, SAL, COMM, NOTE, PHOTO "
                                    "FROM EMP_BIG ORDER BY NOTE DESC, JOB";

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Bare {
    double ms;
    std::uint64_t textBytes;
    std::int64_t rows;
};

Bare bareLoop(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    auto start = Clock::now();
    sqlite3_prepare_v2(db, Query, -1, &statement, nullptr);
    Bare result{0, 0, 0};
    int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int k = 0; k < columns; ++k) {
            sqlite3_column_text(statement, k);
            result.textBytes += static_cast<std::uint64_t>(sqlite3_column_bytes(statement, k));
        }
        ++result.rows;
    }
    sqlite3_finalize(statement);
    result.ms = msSince(start);
    sqlite3_close(db);
    return result;
}

// The worker's calls alone, without batches or a window: what the engine
// costs of the fill.
double engineAlone(const std::shared_ptr<Database>& database) {
    auto start = Clock::now();
    Dynaset dynaset = database->CreateDynaset(Query, DynasetOption::ReadOnly);
    ResultSet& result = *dynaset.resultSet;
    for (int k = 0; k < result.fieldCount(); ++k)
        result.fieldType(k);
    std::int64_t total = result.RecordCount();
    std::vector<CellView> cells;
    std::size_t bytes = 0;
    for (std::int64_t r = 0; r < total; ++r) {
        result.readRow(cells);
        bytes += cells[0].bytes.size();
        result.MoveNext();
    }
    dynaset.resultSet.reset();
    double ms = msSince(start);
    if (bytes == 0)
        std::printf("no cells read\n");
    return ms;
}

// The engine's own time to its first row: opening the statement and
// reading one row.
double engineFirstRow(const std::shared_ptr<Database>& database) {
    auto start = Clock::now();
    Dynaset dynaset = database->CreateDynaset(Query, DynasetOption::ReadOnly);
    std::vector<CellView> cells;
    dynaset.resultSet->readRow(cells);
    double ms = msSince(start);
    dynaset.resultSet.reset();
    return ms;
}

// Calls `painted` after each paint of the watched widget has run.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<void()> painted) : painted_(std::move(painted)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // The filter runs before the paint; a posted call runs after it.
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, painted_);
        return false;
    }

private:
    std::function<void()> painted_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void waitUntil(const std::function<bool()>& done) {
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Milliseconds of processor time the calling thread has used.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The application, timing every event it delivers: the slowest since
// resetSlowest() says which piece of work held the thread.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const int type = event->type();
        const char* name = receiver->metaObject()->className();
        auto start = Clock::now();
        double cpu = threadCpuMs();
        bool handled = QApplication::notify(receiver, event);
        double ms = msSince(start);
        if (ms > slowestMs) {
            slowestMs = ms;
            slowestCpuMs = threadCpuMs() - cpu;
            slowestType = type;
            slowestReceiver = name;
        }
        --depth_;
        return handled;
    }
    void resetSlowest() { slowestMs = slowestCpuMs = 0, slowestType = 0, slowestReceiver = ""; }

    double slowestMs = 0;
    double slowestCpuMs = 0;
    int slowestType = 0;
    std::string slowestReceiver;

private:
    int depth_ = 0;
};

struct Fill {
    double ms;
    double worstStallMs;
    // Of the worst gap between two ticks, the time the thread ran: the
    // rest it waited for a processor.
    double worstStallRanMs;
    // The most the thread ran between two ticks: its longest stretch of
    // work, whatever the load.
    double longestRunMs;
    // Of the worst gap: the times the thread gave up its processor
    // (sleeping or waiting for a lock; one is the timer's own wait) and was
    // taken off it, and when the gap ended after the fill's start.
    long worstStallWaits;
    long worstStallPreempted;
    double worstStallAtMs;
    // The longest event delivered during the fill: its time, the thread's
    // processor time in it, its type and receiver.
    double slowestEventMs;
    double slowestEventCpuMs;
    int slowestEventType;
    std::string slowestEventReceiver;
    int batches;
    std::int64_t rows;
    double firstRowsMs; // until the grid has painted rows
};

// One fill of Query with a 5 ms timer running; returns when the last batch
// is applied.
Fill fill(Form2& form, const std::shared_ptr<Database>& database) {
    double worstStall = 0;
    double worstStallRan = 0;
    double longestRun = 0;
    double tickCpu = threadCpuMs();
    long worstWaits = 0, worstPreempted = 0;
    double worstAt = 0;
    auto switches = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return std::pair<long, long>(usage.ru_nvcsw, usage.ru_nivcsw);
    };
    std::pair<long, long> tickSwitches = switches();
    auto start = Clock::now();
    QElapsedTimer tick;
    QTimer timer;
    timer.setInterval(5);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &form, [&] {
        double late = tick.nsecsElapsed() / 1e6 - 5.0;
        double cpu = threadCpuMs();
        std::pair<long, long> now = switches();
        if (late > worstStall) {
            worstStall = late;
            worstStallRan = cpu - tickCpu;
            worstWaits = now.first - tickSwitches.first;
            worstPreempted = now.second - tickSwitches.second;
            worstAt = msSince(start);
        }
        tickSwitches = now;
        longestRun = std::max(longestRun, cpu - tickCpu);
        tickCpu = cpu;
        tick.restart();
    });
    bool ended = false;
    auto connection = QObject::connect(
        &form.controller(), &FetchController::fillEnded, &form, [&](const QString& failure) {
            if (!failure.isEmpty())
                std::fprintf(stderr, "fill failed: %s\n", failure.toUtf8().constData());
            ended = true;
        });
    start = Clock::now();
    double firstRows = -1;
    // Rows of this fill: the model has been reset for it.
    bool reset = false;
    auto resetConnection = QObject::connect(&form.model(), &QAbstractItemModel::modelReset, &form,
                                            [&] { reset = true; });
    PaintWatch watch([&] {
        if (firstRows < 0 && reset && form.model().deliveredRows() > 0)
            firstRows = msSince(start);
    });
    form.StringGrid1()->viewport()->installEventFilter(&watch);
    auto* application = static_cast<TimedApplication*>(QCoreApplication::instance());
    application->resetSlowest();
    form.StartFetch(Query, database);
    tick.start();
    tickCpu = threadCpuMs();
    timer.start();
    QEventLoop loop;
    QObject::connect(&form.controller(), &FetchController::fillEnded, &loop, &QEventLoop::quit);
    if (!ended)
        loop.exec();
    Fill result{msSince(start),
                worstStall,
                worstStallRan,
                longestRun,
                worstWaits,
                worstPreempted,
                worstAt,
                application->slowestMs,
                application->slowestCpuMs,
                application->slowestType,
                application->slowestReceiver,
                form.controller().appliedBatches(),
                form.model().deliveredRows(),
                firstRows};
    timer.stop();
    form.StringGrid1()->viewport()->removeEventFilter(&watch);
    QObject::disconnect(resetConnection);
    QObject::disconnect(connection);
    return result;
}

// Starts `statement`, waits until `ready`, and times StopFetch.
double stopTime(Form2& form, const std::shared_ptr<Database>& database, const char* statement,
                const std::function<bool()>& ready) {
    form.StartFetch(statement, database);
    waitUntil(ready);
    auto start = Clock::now();
    form.StopFetch();
    return msSince(start);
}

// PageDown through a filled result: key press and repaint, each timed;
// `cpu`, when given, gets the processor time the thread used for each.
std::vector<double> pageDowns(Form2& form, int presses, std::vector<double>* cpu = nullptr) {
    ResultGrid* grid = form.StringGrid1();
    grid->setFocus();
    grid->selectCells(0, 1, 0, 1);
    grid->viewport()->repaint();
    std::vector<double> times;
    for (int k = 0; k < presses; ++k) {
        auto start = Clock::now();
        double startCpu = threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(grid, &release);
        QApplication::processEvents();
        grid->viewport()->repaint();
        times.push_back(msSince(start));
        if (cpu)
            cpu->push_back(threadCpuMs() - startCpu);
    }
    return times;
}

// Starts `statement` and waits for the end of its fill.
void fillWith(Form2& form, const std::shared_ptr<Database>& database, const char* statement) {
    form.StartFetch(statement, database);
    waitUntil([&] { return form.controller().state() == 0; });
    QApplication::processEvents();
}

void line(const char* what, double value, const char* unit, double goal) {
    std::printf("%-46s %10.2f %-3s goal <= %-8g %s\n", what, value, unit, goal,
                value <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char* argv[]) {
    // As the program starts.
    tarnwick::tuneAllocatorForLargeTexts();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string path = argc > 1 ? argv[1] : "/tmp/tarnwick-bench-1m.db";
    if (argc <= 1 && !std::ifstream(path)) {
        std::string make = std::string("sh ") + TARNWICK_MAKE_BENCH_DB + " " + path + " 1000000";
        if (std::system(make.c_str()) != 0)
            return 1;
    }
    std::string path10 = argc > 2 ? argv[2] : "/tmp/tarnwick-bench-10m.db";
    if (path10 != "-" && !std::ifstream(path10)) {
        std::string make = std::string("sh ") + TARNWICK_MAKE_BENCH_DB + " " + path10 + " 10000000";
        if (std::system(make.c_str()) != 0)
            return 1;
    }
    TimedApplication app(argc, argv);
    tarnwick::fonts::registerSubstitutions();

    std::vector<double> bareTimes;
    Bare bare{};
    for (int k = 0; k < 3; ++k) {
        bare = bareLoop(path);
        bareTimes.push_back(bare.ms);
    }
    double bareMs = median(bareTimes);

    auto database = std::make_shared<Database>(
        makeCallLock(), std::shared_ptr<EngineConnection>(openEngine(path, "bench/bench")));
    std::vector<double> engineTimes;
    for (int k = 0; k < 3; ++k)
        engineTimes.push_back(engineAlone(database));
    std::vector<double> engineFirst;
    for (int k = 0; k < 3; ++k)
        engineFirst.push_back(engineFirstRow(database));
    // A clean start: what the runs above freed goes back, so the fills'
    // memory figures count their own memory only.
    tarnwick::returnFreeMemory();

    Form2 form;
    form.show();
    QApplication::processEvents();
    // The program has shown text before its first fill; so has this window.
    form.StartFetch("SELECT * FROM EMP_BIG WHERE EMPNO <= 1000", database);
    waitUntil([&] { return form.controller().state() == 0; });
    QApplication::processEvents();

    // The first fill: memory (the model of an earlier fill would count).
    long before = statusKb("VmRSS:");
    resetPeakRss();
    Fill first = fill(form, database);
    long peak = statusKb("VmHWM:");
    std::size_t stored = form.model().storedBytes();
    std::vector<Fill> fills{first};
    for (int k = 0; k < 2; ++k)
        fills.push_back(fill(form, database));
    std::vector<double> fillTimes;
    double worstStall = 0;
    double longestRun = 0;
    int maxBatches = 0;
    for (const Fill& f : fills) {
        std::printf("fill: %.0f ms, worst timer lateness %.1f ms at %.0f ms (the thread ran %.1f "
                    "ms of it, gave up its processor %ld times, was taken off it %ld times), "
                    "longest run between ticks %.1f ms, %d batches; slowest event %.1f ms (ran "
                    "%.1f ms), type %d to %s\n",
                    f.ms, f.worstStallMs, f.worstStallAtMs, f.worstStallRanMs, f.worstStallWaits,
                    f.worstStallPreempted, f.longestRunMs, f.batches, f.slowestEventMs,
                    f.slowestEventCpuMs, f.slowestEventType, f.slowestEventReceiver.c_str());
        fillTimes.push_back(f.ms);
        worstStall = std::max(worstStall, f.worstStallMs);
        longestRun = std::max(longestRun, f.longestRunMs);
        maxBatches = std::max(maxBatches, f.batches);
    }
    double fillMs = median(fillTimes);

    std::vector<double> betweenRows, duringOpen, duringCount;
    for (int k = 0; k < 5; ++k) {
        betweenRows.push_back(stopTime(form, database, Query, [&] {
            return form.model().deliveredRows() > 200000 + 100000 * k;
        }));
        auto started = Clock::now();
        duringOpen.push_back(stopTime(form, database, SortedQuery, [&] {
            // Well inside the sort, which takes far longer.
            return msSince(started) > 100 + 20 * k;
        }));
        if (form.StringGrid1()->cornerText() != QString::fromUtf8("抽出中"))
            std::printf("note: the sorted query's stop came after its open\n");
        duringCount.push_back(stopTime(form, database, Query, [&] {
            return form.StringGrid1()->cornerText().startsWith(QString::fromUtf8("ｶｳﾝﾄ中"));
        }));
    }

    // 9. A locked database, on a file of its own (the shared table is left alone).
    std::string lockedPath = "/tmp/tarnwick-bench-locked-" + std::to_string(getpid()) + ".db";
    std::remove(lockedPath.c_str());
    sqlite3* other = nullptr;
    sqlite3_open(lockedPath.c_str(), &other);
    sqlite3_exec(other, "CREATE TABLE T(A INTEGER); INSERT INTO T VALUES(1);", nullptr, nullptr,
                 nullptr);
    auto lockedDatabase = std::make_shared<Database>(
        makeCallLock(),
        std::shared_ptr<EngineConnection>(openEngine("sqlite:" + lockedPath, "bench/bench")));
    sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    std::vector<double> whileLocked;
    for (int k = 0; k < 5; ++k) {
        auto started = Clock::now();
        whileLocked.push_back(stopTime(form, lockedDatabase, "SELECT A FROM T", [&] {
            return msSince(started) > 100 + 20 * k; // inside the wait for the lock
        }));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    lockedDatabase.reset();
    std::remove(lockedPath.c_str());
    line("StopFetch while another connection locks (worst of 5)",
         *std::max_element(whileLocked.begin(), whileLocked.end()), "ms", 50);

    // 10. Memory given back, each time against the resident size just
    // before the million-row fill, with a small result in the grid.
    // The rows let go are freed on the releaser's thread: their memory is
    // back once it is idle.
    auto settledRss = [&] {
        QApplication::processEvents();
        form.controller().releaser().waitIdle();
        return statusKb("VmRSS:");
    };
    auto showSmall = [&] {
        form.StartFetch("SELECT * FROM EMP_BIG WHERE EMPNO <= 4", database);
        waitUntil([&] { return form.controller().state() == 0; });
        QApplication::processEvents();
    };
    showSmall();
    long beforeReplaced = settledRss();
    Fill full = fill(form, database);
    long filled = settledRss();
    showSmall();
    long replaced = settledRss();
    long beforeClosed = replaced;
    fill(form, database);
    form.close();
    long closed = settledRss();
    std::printf("resident memory: %.1f MB before the fill, %.1f MB with %lld rows shown, "
                "%.1f MB after a 4-row result replaced them\n",
                beforeReplaced / 1024.0, filled / 1024.0, static_cast<long long>(full.rows),
                replaced / 1024.0);
    line("RSS above before the fill, result replaced", (replaced - beforeReplaced) / 1024.0, "MB",
         50);
    line("RSS above before the fill, window closed", (closed - beforeClosed) / 1024.0, "MB", 50);

    // Long cells and the 10M fill come last: what the view keeps of ten
    // million rows would count in the memory figures above.
    // PageDown over ordinary cells, the reference for the long ones.
    fillWith(form, database, "SELECT * FROM EMP_BIG WHERE EMPNO <= 2000");
    std::vector<double> shortCpu;
    std::vector<double> shortPages = pageDowns(form, 20, &shortCpu);
    fillWith(form, database, LongCellQuery);
    std::vector<double> pagesCpu;
    std::vector<double> pages = pageDowns(form, 20, &pagesCpu);
    std::int64_t longRows = form.model().deliveredRows();
    fillWith(form, database, "SELECT 1 FROM DUAL");

    Fill tenMillion{};
    double engineFirst10 = 0;
    double replacedSlowestMs = 0;
    if (path10 != "-") {
        auto database10 = std::make_shared<Database>(
            makeCallLock(), std::shared_ptr<EngineConnection>(openEngine(path10, "bench/bench")));
        std::vector<double> first10;
        for (int k = 0; k < 3; ++k)
            first10.push_back(engineFirstRow(database10));
        engineFirst10 = median(first10);
        tenMillion = fill(form, database10);
        std::printf("10M fill: %.0f ms, worst timer lateness %.1f ms at %.0f ms (the thread ran "
                    "%.1f ms of it, gave up its processor %ld times, was taken off it %ld "
                    "times), longest run between ticks %.1f ms, %d batches; slowest event %.1f ms "
                    "(ran %.1f ms), type %d to %s\n",
                    tenMillion.ms, tenMillion.worstStallMs, tenMillion.worstStallAtMs,
                    tenMillion.worstStallRanMs, tenMillion.worstStallWaits,
                    tenMillion.worstStallPreempted, tenMillion.longestRunMs, tenMillion.batches,
                    tenMillion.slowestEventMs, tenMillion.slowestEventCpuMs,
                    tenMillion.slowestEventType, tenMillion.slowestEventReceiver.c_str());
        // A one-row result replaces the ten million rows: what letting them
        // go costs the user-interface thread.
        app.resetSlowest();
        fillWith(form, database10, "SELECT 1 FROM DUAL");
        replacedSlowestMs = app.slowestMs;
        std::printf("one row replacing the 10M rows: slowest event %.1f ms (ran %.1f ms), type %d "
                    "to %s\n",
                    app.slowestMs, app.slowestCpuMs, app.slowestType, app.slowestReceiver.c_str());
    }

    std::printf("EMP_BIG: %lld rows x 8 columns, %.1f MB of cell text (sqlite3_column_text)\n",
                static_cast<long long>(bare.rows), bare.textBytes / 1e6);
    std::printf("bare sqlite3_step/sqlite3_column_text loop: %.0f ms; fill: %.0f ms (%lld rows)\n",
                bareMs, fillMs, static_cast<long long>(first.rows));
    line("fill time / bare loop", fillMs / bareMs, "x", 1.3);
    std::printf("  of which the engine's calls alone (RecordCount, readRow, MoveNext): %.0f ms "
                "= %.2f x the bare loop\n",
                median(engineTimes), median(engineTimes) / bareMs);
    std::printf("peak RSS added by the fill: %.1f MB (model cells %.1f MB)\n",
                (peak - before) / 1024.0, stored / 1e6);
    line("peak RSS added / cell text bytes", (peak - before) * 1024.0 / bare.textBytes, "x", 1.6);
    line("worst lateness of a 5 ms timer, 1M fills", worstStall, "ms", 30);
    std::printf("%-46s %10.2f ms (no goal; the load adds the rest)\n",
                "  longest run of the thread between ticks, 1M", longestRun);
    line("StopFetch between rows (worst of 5)",
         *std::max_element(betweenRows.begin(), betweenRows.end()), "ms", 5);
    line("StopFetch during a sorted open (worst of 5)",
         *std::max_element(duringOpen.begin(), duringOpen.end()), "ms", 50);
    std::printf("%-46s %10.2f ms (no goal)\n", "StopFetch while counting (worst of 5)",
                *std::max_element(duringCount.begin(), duringCount.end()));
    line("queued events (batches) per fill (worst)", maxBatches, "", 1000);
    double firstRows1 = median({fills[0].firstRowsMs, fills[1].firstRowsMs, fills[2].firstRowsMs});
    std::printf("engine's time to its first row: %.1f ms (1M), %.1f ms (10M)\n",
                median(engineFirst), engineFirst10);
    std::printf("first rows on screen after StartFetch: %.1f ms (1M, median of 3), %.1f ms "
                "(10M)\n",
                firstRows1, tenMillion.firstRowsMs);
    line("first rows - engine's first row, 1M", firstRows1 - median(engineFirst), "ms", 100);
    if (path10 != "-") {
        std::printf("10M: %lld rows in %.0f ms\n", static_cast<long long>(tenMillion.rows),
                    tenMillion.ms);
        line("first rows - engine's first row, 10M", tenMillion.firstRowsMs - engineFirst10, "ms",
             100);
        line("worst lateness of a 5 ms timer, 10M fill", tenMillion.worstStallMs, "ms", 30);
        std::printf("%-46s %10.2f ms (no goal; the load adds the rest)\n",
                    "  longest run of the thread between ticks, 10M", tenMillion.longestRunMs);
        // The window must answer as promptly when a result is let go as
        // during a fill.
        line("longest event, one row replacing the 10M rows", replacedSlowestMs, "ms", 30);
    }
    std::printf("long cells: %lld rows, two cells of 50,000 characters each; PageDown median "
                "%.1f ms (the thread ran: median %.1f ms, worst %.1f ms)\n",
                static_cast<long long>(longRows), median(pages), median(pagesCpu),
                *std::max_element(pagesCpu.begin(), pagesCpu.end()));
    line("PageDown over long cells (worst of 20)", *std::max_element(pages.begin(), pages.end()),
         "ms", 50);
    std::printf("PageDown over EMP_BIG's ordinary cells: median %.1f ms, worst %.1f ms (the "
                "thread ran: median %.1f ms) (no goal)\n",
                median(shortPages), *std::max_element(shortPages.begin(), shortPages.end()),
                median(shortCpu));

    return 0;
}
