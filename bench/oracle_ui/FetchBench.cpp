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
//    open of a sorted query (goal 50 ms), during the count (no goal; shown).
// 5. queued events (batches) per fill. Goal: 1,000.
// Usage: bench_oracle_ui [FILE]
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
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwick::oracle;
using namespace tarnwick::oracle::ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* Query = "SELECT EMPNO, ENAME, JOB, HIREDATE, SAL, COMM, NOTE, PHOTO "
                              "FROM EMP_BIG";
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

struct Fill {
    double ms;
    double worstStallMs;
    int batches;
    std::int64_t rows;
};

// One fill of Query with a 5 ms timer running; returns when the last batch
// is applied.
Fill fill(Form2& form, const std::shared_ptr<Database>& database) {
    double worstStall = 0;
    QElapsedTimer tick;
    QTimer timer;
    timer.setInterval(5);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &form, [&] {
        worstStall = std::max(worstStall, tick.nsecsElapsed() / 1e6 - 5.0);
        tick.restart();
    });
    bool ended = false;
    auto connection = QObject::connect(
        &form.controller(), &FetchController::fillEnded, &form, [&](const QString& failure) {
            if (!failure.isEmpty())
                std::fprintf(stderr, "fill failed: %s\n", failure.toUtf8().constData());
            ended = true;
        });
    auto start = Clock::now();
    form.StartFetch(Query, database);
    tick.start();
    timer.start();
    QEventLoop loop;
    QObject::connect(&form.controller(), &FetchController::fillEnded, &loop, &QEventLoop::quit);
    if (!ended)
        loop.exec();
    Fill result{msSince(start), worstStall, form.controller().appliedBatches(),
                form.model().deliveredRows()};
    timer.stop();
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
    QApplication app(argc, argv);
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
    int maxBatches = 0;
    for (const Fill& f : fills) {
        std::printf("fill: %.0f ms, worst timer lateness %.1f ms, %d batches\n", f.ms,
                    f.worstStallMs, f.batches);
        fillTimes.push_back(f.ms);
        worstStall = std::max(worstStall, f.worstStallMs);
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
            return form.StringGrid1()->cornerText() == QString::fromUtf8("ｶｳﾝﾄ中");
        }));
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
    line("worst lateness of a 5 ms timer during a fill", worstStall, "ms", 30);
    line("StopFetch between rows (worst of 5)",
         *std::max_element(betweenRows.begin(), betweenRows.end()), "ms", 5);
    line("StopFetch during a sorted open (worst of 5)",
         *std::max_element(duringOpen.begin(), duringOpen.end()), "ms", 50);
    std::printf("%-46s %10.2f ms (no goal)\n", "StopFetch during the count (worst of 5)",
                *std::max_element(duringCount.begin(), duringCount.end()));
    line("queued events (batches) per fill (worst)", maxBatches, "", 1000);
    return 0;
}
