// The dictionary windows on a real SQLite file, offscreen: how long a click
// takes until the table layout of a 1,000-column table stands in its text
// box, and until a user's 10,000 statements fill the history list; then,
// on a full statement history (10,000 statements of 64 KiB by 100 users),
// the time and memory that opening a connection and listing one user's
// statements take. Prints each figure beside its goal.
#include "EditorBytes.h"
#include "FakeDialogs.h"
#include "Form3.h"
#include "Form4.h"
#include "OracleState.h"
#include "SqlArea.h"
#include "SqlEditor.h"
#include "SqliteEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace tarnwick;

namespace {

double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void run(oracle::OracleState& oracle, const std::string& sql) {
    oracle.OraDatabase->CreateDynaset(sql, oracle::DynasetOption::Execute);
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key + ":"))
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// CPU time of the process so far, in ms: on a machine shared with other
// work, the part of the wall time that was this program's own.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Starts the peak resident size (VmHWM) anew from the current one.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

constexpr int HistoryUsers = 100;

// Writes a full history for `databasePath` straight into its file, in one
// transaction: SqlArea::MaxStatements texts of SqlArea::MaxTextBytes,
// parsed in turn by users U000 to U099.
void writeFullHistory(const std::string& databasePath) {
    using oracle::sqlite::SqlArea;
    std::string file = SqlArea::historyFileFor(std::filesystem::canonical(databasePath).string());
    { SqlArea area(file); } // the file and its tables
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int u = 0; u < HistoryUsers; ++u) {
        char sql[128];
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO users(id, name, created) VALUES(%d, 'U%03d', "
                      "'2026-01-01 00:00:00')",
                      u + 1, u);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO statements(hash, sql_text, first_load_time, "
                       "parsing_user_id, executions, last_run) VALUES(?1, ?2, ?3, ?4, 1, ?5)",
                       -1, &insert, nullptr);
    for (size_t n = 0; n < SqlArea::MaxStatements; ++n) {
        std::string text = "SELECT " + std::to_string(n) + " FROM DUAL WHERE 'x' <> '";
        text.resize(SqlArea::MaxTextBytes - 1, static_cast<char>('a' + n % 26));
        text += "'";
        char loaded[32];
        std::snprintf(loaded, sizeof loaded, "2026-01-%02zu/%02zu:%02zu:%02zu", 1 + n / 3600 % 28,
                      n / 60 % 60, n % 60, n % 60);
        sqlite3_bind_int64(insert, 1, SqlArea::textHash(text));
        sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, loaded, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, static_cast<sqlite3_int64>(n % HistoryUsers) + 1);
        sqlite3_bind_int64(insert, 5, static_cast<sqlite3_int64>(n));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(u"data"_s).toUtf8());

    const int columns = 1000;
    const int statements = 10000;
    std::string connect = "sqlite:" + dir.filePath(u"bench.db"_s).toStdString();
    std::string logon = "scott/";
    int logonChanged = 1;
    oracle::OracleState oracle;
    oracle.opener = &oracle::sqlite::open;
    oracle::ConnectOnDemand(oracle, {connect, logon, logonChanged});

    std::string create = "CREATE TABLE WIDE (";
    for (int c = 1; c <= columns; ++c) {
        char column[64];
        std::snprintf(column, sizeof column, "%sCOLUMN_%04d %s", c > 1 ? ", " : "", c,
                      c % 3 == 0   ? "NUMBER(9,2)"
                      : c % 3 == 1 ? "VARCHAR2(40)"
                                   : "DATE");
        create += column;
    }
    run(oracle, create + ")");
    run(oracle, "CREATE UNIQUE INDEX WIDE_PK ON WIDE (COLUMN_0001)");
    run(oracle, "CREATE INDEX WIDE_X ON WIDE (COLUMN_0002, COLUMN_0003)");
    for (int n = 0; n < statements; ++n)
        oracle.OraDatabase->CreateDynaset("SELECT " + std::to_string(n) + " FROM DUAL",
                                          oracle::DynasetOption::ReadOnly);

    SqlEditor mainEditor;
    test::FakeDialogs dialogs;
    dictionary::DictionaryContext context{
        oracle, {connect, logon, logonChanged}, dialogs, mainEditor};
    dictionary::Form3 layout(context);
    dictionary::Form4 history(context);

    layout.T2Click();
    std::vector<double> layoutMs;
    size_t layoutBytes = 0;
    for (int i = 0; i < 7; ++i) {
        layout.ListBox1()->clearSelection();
        QElapsedTimer timer;
        timer.start();
        layout.ListBox1()->setCurrentRow(0); // the click: query, read, build, show
        layoutMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        layoutBytes = EditorBytes(*layout.RichEdit1()).text().size();
    }

    history.SQLH1Click();
    std::vector<double> historyMs;
    int listed = 0;
    for (int i = 0; i < 5; ++i) {
        history.ListBox1()->clearSelection();
        QElapsedTimer timer;
        timer.start();
        history.ListBox1()->setCurrentRow(0); // SCOTT, the only user
        historyMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        listed = history.ListBox2()->count();
    }

    // A full history: a new connection, the user list, one user's click.
    std::string fullPath = dir.filePath(u"full.db"_s).toStdString();
    std::string fullConnect = "sqlite:" + fullPath;
    oracle::sqlite::open(fullConnect, "setup/"); // creates the database file
    writeFullHistory(fullPath);
    std::vector<double> openMs;
    std::vector<double> listMs;
    std::vector<double> fullCpuMs;
    double addedMiB = 0;
    int fullListed = 0;
    for (int i = 0; i < 5; ++i) {
        std::string fullLogon = "U042/";
        int fullChanged = 1;
        oracle::OracleState fullOracle;
        fullOracle.opener = &oracle::sqlite::open;
        dictionary::DictionaryContext fullContext{
            fullOracle, {fullConnect, fullLogon, fullChanged}, dialogs, mainEditor};
        dictionary::Form4 fullHistory(fullContext);
        double before = statusMiB("VmRSS");
        resetPeak();
        double cpuBefore = cpuMs();
        QElapsedTimer timer;
        timer.start();
        fullContext.connect();
        openMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        fullHistory.SQLH1Click();
        auto found = fullHistory.ListBox1()->findItems(u"U042"_s, Qt::MatchExactly);
        if (!found.isEmpty())
            fullHistory.ListBox1()->setCurrentItem(found.first());
        listMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        fullCpuMs.push_back(cpuMs() - cpuBefore);
        addedMiB = std::max(addedMiB, statusMiB("VmHWM") - before);
        fullListed = fullHistory.ListBox2()->count();
        fullHistory.hide();
    }

    double layoutMedian = medianMs(layoutMs);
    double historyMedian = medianMs(historyMs);
    std::printf("table layout, %d columns (%zu bytes of text): median %.1f ms, worst %.1f ms   "
                "goal <= 50 ms  %s\n",
                columns, layoutBytes, layoutMedian,
                *std::max_element(layoutMs.begin(), layoutMs.end()),
                layoutMedian <= 50 ? "met" : "MISSED");
    std::printf("history list, %d statements of one user: median %.1f ms, worst %.1f ms   "
                "goal <= 200 ms  %s\n",
                listed, historyMedian, *std::max_element(historyMs.begin(), historyMs.end()),
                historyMedian <= 200 ? "met" : "MISSED");
    double openMedian = medianMs(openMs);
    double listMedian = medianMs(listMs);
    std::printf("full history (%zu statements of %zu KiB, %d users): opening a connection "
                "median %.1f ms, listing one user's %d statements median %.1f ms; together "
                "%.1f ms (of it this process's CPU time, median %.1f ms)   goal <= 100 ms  %s\n",
                oracle::sqlite::SqlArea::MaxStatements,
                oracle::sqlite::SqlArea::MaxTextBytes / 1024, HistoryUsers, openMedian, fullListed,
                listMedian, openMedian + listMedian, medianMs(fullCpuMs),
                openMedian + listMedian <= 100 ? "met" : "MISSED");
    std::printf("full history: memory added by opening and listing (peak resident, worst of 5) "
                "%.1f MB   goal <= 50 MB  %s\n",
                addedMiB * 1.048576, addedMiB * 1.048576 <= 50 ? "met" : "MISSED");
    return 0;
}
