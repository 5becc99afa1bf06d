// Benchmark of the database interface on the SQLite engine, session reused,
// each figure the median of several runs after a warm-up, set against the
// same reads through bare sqlite3 calls in the same run:
// - one-row query: open a query for one row by key, read its cells, release
//   it (Database::CreateDynaset + readRow, against prepare/step/column/
//   finalize);
// - 100,000 rows x 8 columns of EMP_BIG (integers, Japanese and ASCII text,
//   dates, decimals, NULLs, a BLOB column): the result worker's way
//   (RecordCount, then EOF/readRow/MoveNext per row, each a locked call),
//   against stepping once and reading every cell in its own kind (numbers
//   as numbers; the interface also converts every text to CP932 and every
//   number to its text form, which that bare loop does not do), and against
//   reading every cell as text (sqlite3_column_text, SQLite's own number
//   formatting, UTF-8).
// Goal: at most 1.3x the bare figure.
// Also printed: the cost of the statement rewriting the engine does before
// SQLite sees a statement (Oracle's operators, literals and functions), on
// a 1 MB statement, beside the CP932 to UTF-8 conversion alone; and the
// 100,000-row read in a UTF-8 session (an edit buffer in UTF-8), which
// converts no text, against the same read in the Shift-JIS session; and a
// column of 40-digit quotients against the plain column, and the exact SUM
// against SQLite's own.
#include "Cp932Utf8.h"
#include "EngineChoice.h"
#include "OracleState.h"
#include "StatementText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace tarnwick::oracle;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Runs = 11;
constexpr int OneRowRepetitions = 20000;
constexpr const char* OneRowQuery = "SELECT EMPNO, ENAME, SAL FROM EMP_BIG WHERE EMPNO = 4242";
constexpr const char* BigQuery = "SELECT EMPNO, ENAME, JOB, HIREDATE, SAL, COMM, NOTE, PHOTO "
                                 "FROM EMP_BIG WHERE EMPNO <= 100000";

// Runs both forms in turn, so that a busy machine slows both alike; the
// median of each.
template <typename Bare, typename Ours>
std::pair<double, double> medianSeconds(Bare bare, Ours ours) {
    bare(); // warm-up
    ours();
    std::vector<double> bareTimes;
    std::vector<double> ourTimes;
    auto time = [](auto& work) {
        auto start = Clock::now();
        work();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (int k = 0; k < Runs; ++k) {
        bareTimes.push_back(time(bare));
        ourTimes.push_back(time(ours));
    }
    std::sort(bareTimes.begin(), bareTimes.end());
    std::sort(ourTimes.begin(), ourTimes.end());
    return {bareTimes[Runs / 2], ourTimes[Runs / 2]};
}

size_t sink = 0; // keeps the reads from being optimised away

// Every cell in its own kind, the least a caller of sqlite3 can do: numbers
// as numbers (no text form), text and blobs as their bytes.
size_t bareRead(sqlite3_stmt* stmt, int columns) {
    size_t bytes = 0;
    for (int k = 0; k < columns; ++k) {
        switch (sqlite3_column_type(stmt, k)) {
        case SQLITE_INTEGER:
            bytes += static_cast<size_t>(sqlite3_column_int64(stmt, k));
            break;
        case SQLITE_FLOAT:
            bytes += static_cast<size_t>(sqlite3_column_double(stmt, k));
            break;
        case SQLITE_BLOB:
            bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, k)) +
                     (sqlite3_column_blob(stmt, k) != nullptr);
            break;
        case SQLITE_TEXT:
            bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, k)) +
                     sqlite3_column_text(stmt, k)[0];
            break;
        default:
            break;
        }
    }
    return bytes;
}

// Every cell's text as SQLite gives it (numbers in SQLite's text form):
// values as text, as the interface delivers them, but UTF-8.
size_t bareReadText(sqlite3_stmt* stmt, int columns) {
    size_t bytes = 0;
    for (int k = 0; k < columns; ++k) {
        if (sqlite3_column_type(stmt, k) == SQLITE_BLOB)
            bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, k)) +
                     (sqlite3_column_blob(stmt, k) != nullptr);
        else if (const unsigned char* text = sqlite3_column_text(stmt, k))
            bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, k)) + text[0];
    }
    return bytes;
}

void bareQuery(sqlite3* db, const char* sql, size_t& rows, bool asText = false) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    int columns = sqlite3_column_count(stmt);
    rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sink += asText ? bareReadText(stmt, columns) : bareRead(stmt, columns);
        ++rows;
    }
    sqlite3_finalize(stmt);
}

size_t interfaceQuery(Database& database, const char* sql, bool count) {
    Dynaset dynaset = database.CreateDynaset(sql, DynasetOption::ReadOnly);
    ResultSet& result = *dynaset.resultSet;
    if (count)
        sink += static_cast<size_t>(result.RecordCount());
    std::vector<CellView> cells;
    size_t rows = 0;
    for (; !result.isEof(); result.MoveNext(), ++rows) {
        result.readRow(cells);
        for (const CellView& cell : cells)
            sink += cell.bytes.size();
    }
    return rows;
}

// About 1 MB of a select list with everything the rewriter looks at:
// arithmetic, concatenation, date literals, '' and Japanese text (CP932).
std::string megabyteStatement() {
    const std::string item = "SAL + 1, ENAME || '\x93\xfa\x96\x7b' || '', DATE '2024-01-01' - 1, "
                             "HIREDATE - SYSDATE, TO_CHAR(SAL / 3, 'FM9,999.99'), "
                             "CASE WHEN COMM IS NULL THEN 0 ELSE COMM * 2 END, ";
    std::string statement = "SELECT ";
    while (statement.size() < (1u << 20))
        statement += item;
    return statement + "1 FROM EMP_BIG -- end\r\n";
}

void rewriterCost() {
    std::string statement = megabyteStatement();
    auto median = [](auto work) {
        std::vector<double> times;
        for (int k = 0; k < Runs; ++k) {
            auto start = Clock::now();
            work();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        return times[Runs / 2];
    };
    double convert = median([&] { sink += tarnwick::cp932::toUtf8(statement).size(); });
    double rewrite = median([&] { sink += sqlite::toSqliteText(statement).utf8.size(); });
    double small = median([&] {
        for (int k = 0; k < OneRowRepetitions; ++k)
            sink += sqlite::toSqliteText(OneRowQuery).utf8.size();
    });
    std::printf("statement rewriting of the one-row query: %.2f us a statement\n",
                small / OneRowRepetitions * 1e6);
    std::printf("statement rewriting on a %.2f MB statement: %.1f ms (%.0f MB/s); of that the "
                "CP932 to UTF-8 conversion alone %.1f ms\n",
                static_cast<double>(statement.size()) / (1 << 20), rewrite * 1e3,
                static_cast<double>(statement.size()) / (1 << 20) / rewrite, convert * 1e3);
}

void line(const char* what, double bare, double ours, const char* unit, double scale) {
    double ratio = ours / bare;
    std::printf("%-44s bare %9.2f %s  interface %9.2f %s  %5.2fx  goal <= 1.30x  %s\n", what,
                bare * scale, unit, ours * scale, unit, ratio, ratio <= 1.3 ? "met" : "NOT MET");
}

long maxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    std::string file = argc > 1 ? argv[1] : "/tmp/tarnwick-bench-100k.db";
    if (argc <= 1 && std::system(("test -f " + file + " || sh \"" TARNWICK_MAKE_BENCH_DB "\" " +
                                  file + " 100000 > /dev/null")
                                     .c_str()) != 0) {
        std::fprintf(stderr, "cannot make %s with %s\n", file.c_str(), TARNWICK_MAKE_BENCH_DB);
        return 1;
    }
    sqlite3* bare = nullptr;
    if (sqlite3_open_v2(file.c_str(), &bare, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        return 1;
    }
    OracleState state;
    state.opener = openEngine;
    int logonChanged = 1;
    ConnectOnDemand(state, {file, "bench/x", logonChanged});
    Database& database = *state.OraDatabase;

    std::printf("bench_oracle on %s (median of %d runs)\n", file.c_str(), Runs);
    size_t rows = 0;
    auto [bareOne, oursOne] = medianSeconds(
        [&] {
            for (int k = 0; k < OneRowRepetitions; ++k)
                bareQuery(bare, OneRowQuery, rows);
        },
        [&] {
            for (int k = 0; k < OneRowRepetitions; ++k)
                interfaceQuery(database, OneRowQuery, false);
        });
    line("one-row query, opened and read", bareOne / OneRowRepetitions, oursOne / OneRowRepetitions,
         "us", 1e6);

    size_t ourRows = 0;
    long rssBefore = maxRssKiB();
    auto [bareBig, oursBig] =
        medianSeconds([&] { bareQuery(bare, BigQuery, rows); },
                      [&] { ourRows = interfaceQuery(database, BigQuery, true); });
    long rssAfter = maxRssKiB();
    auto [bareBig2, oursLive] = medianSeconds([&] { bareQuery(bare, BigQuery, rows); },
                                              [&] { interfaceQuery(database, BigQuery, false); });
    if (rows != 100000 || ourRows != rows) {
        std::fprintf(stderr, "expected 100000 rows, read %zu and %zu\n", rows, ourRows);
        return 1;
    }
    line("100,000 x 8 read with RecordCount first", bareBig, oursBig, "ms", 1e3);
    line("100,000 x 8 read without RecordCount", bareBig2, oursLive, "ms", 1e3);
    auto [bareText, oursAgain] = medianSeconds([&] { bareQuery(bare, BigQuery, rows, true); },
                                               [&] { interfaceQuery(database, BigQuery, true); });
    line("100,000 x 8, bare reading every cell as text", bareText, oursAgain, "ms", 1e3);
    std::printf("rows kept by RecordCount: ceiling %zu MiB per result set; peak RSS grew "
                "%ld KiB over the 100,000-row reads\n",
                static_cast<size_t>(128), rssAfter - rssBefore);
    rewriterCost();

    OracleState utf8State;
    utf8State.opener = openEngine;
    utf8State.clientSet = tarnwick::TextEncoding::utf8();
    logonChanged = 1;
    ConnectOnDemand(utf8State, {file, "bench/x", logonChanged});
    Database& utf8Database = *utf8State.OraDatabase;
    auto [sjisRead, utf8Read] =
        medianSeconds([&] { interfaceQuery(database, BigQuery, true); },
                      [&] { interfaceQuery(utf8Database, BigQuery, true); });
    std::printf("100,000 x 8 read with RecordCount first: Shift-JIS session %.2f ms, UTF-8 "
                "session %.2f ms (%.2fx; goal: UTF-8 not slower)\n",
                sjisRead * 1e3, utf8Read * 1e3, utf8Read / sjisRead);

    // Quotients with more digits than a double keeps: each row's value is
    // kept exactly beside its double while the query runs.
    const char* plain = "SELECT EMPNO FROM EMP_BIG WHERE EMPNO <= 100000";
    const char* quotients = "SELECT EMPNO / 7 FROM EMP_BIG WHERE EMPNO <= 100000";
    long rssBeforeQuotients = maxRssKiB();
    auto [plainRead, quotientRead] =
        medianSeconds([&] { interfaceQuery(database, plain, true); },
                      [&] { interfaceQuery(database, quotients, true); });
    std::printf("100,000 rows of EMPNO / 7 (40-digit quotients): %.2f ms, EMPNO alone %.2f ms; "
                "peak RSS grew %ld KiB (no goal)\n",
                quotientRead * 1e3, plainRead * 1e3, maxRssKiB() - rssBeforeQuotients);
    // SUM adds the decimal values exactly; SQLite's adds doubles.
    const char* sum = "SELECT SUM(SAL), SUM(EMPNO) FROM EMP_BIG WHERE EMPNO <= 100000";
    auto [bareSum, ourSum] = medianSeconds([&] { bareQuery(bare, sum, rows); },
                                           [&] { interfaceQuery(database, sum, true); });
    std::printf("SUM of 100,000 decimals and 100,000 integers: %.2f ms, SQLite's own SUM %.2f ms "
                "(no goal)\n",
                ourSum * 1e3, bareSum * 1e3);
    sqlite3_close(bare);
    return sink == 42 ? 2 : 0;
}
