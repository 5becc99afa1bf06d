// The dictionary windows on a real SQLite file, offscreen: how long a click
// takes until the table layout of a 1,000-column table stands in its text
// box, and until a user's 10,000 statements fill the history list.
// Prints each figure beside its goal.
#include "EditorBytes.h"
#include "FakeDialogs.h"
#include "Form3.h"
#include "Form4.h"
#include "OracleState.h"
#include "SqlEditor.h"
#include "SqliteEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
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
    return 0;
}
