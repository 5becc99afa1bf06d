// What a recovery copy costs the user-interface thread on a large text: the
// main window (offscreen, test fakes) holds 1 MB and 10 MB of CP932 SQL; a
// key is typed, and the copy is written when the single-shot timer fires
// 2 s later. Measured: one key press with the event loop drained (no copy
// is written while typing goes on: the timer only restarts), and the timer's
// run on that thread (taking the widget's text and handing it to the writer
// thread, which makes the bytes and writes, syncs and renames the file on
// its own). Goal: a key <= 5 ms; the timer's run on 10 MB <= 100 ms, once
// per pause in the typing (a pause of 2 s: the user is not typing then). For reference, what
// EditorBytes::text() (the bytes, taken on the user-interface thread) would cost.
//   bench_recovery [REPETITIONS]
#include "AllocatorTuning.h"
#include "Form1Harness.h"
#include "RecoveryKeeper.h"
#include "SqlEditor.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string sqlText(size_t bytes) {
    const std::string line =
        "select ename, sal from emp where ename = '\x93\xfa\x96\x7b' and job = '\xb1' \r\n";
    std::string text;
    while (text.size() < bytes)
        text += line;
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As main() does.
    tarnwick::tuneAllocatorForLargeTexts();
    QApplication app(argc, argv);
    int repetitions = argc > 1 ? std::atoi(argv[1]) : 5;
    QTemporaryDir state;
    bool met = true;
    for (size_t megabytes : {1, 10}) {
        tarnwick::test::Form1Harness harness;
        harness.state.recoveryFolder = (state.path() + u"/recovery"_s).toStdString();
        harness.start();
        harness.setText(sqlText(megabytes << 20));
        QCoreApplication::processEvents();
        auto* keeper = harness.form->findChild<tarnwick::RecoveryKeeper*>();
        auto* timer = keeper->findChild<QTimer*>();
        std::vector<double> keys;
        std::vector<double> writes;
        for (int k = 0; k < repetitions; ++k) {
            Clock::time_point start = Clock::now();
            QTest::keyClick(harness.form->RichEdit1(), Qt::Key_X);
            QCoreApplication::processEvents();
            keys.push_back(msSince(start));
            // Whatever the key left (repaint, colouring) is not the copy's.
            QTest::qWait(50);
            QCoreApplication::processEvents();
            // The timer's run, as its timeout delivers it.
            std::chrono::milliseconds delay = timer->intervalAsDuration();
            start = Clock::now();
            timer->start(0);
            while (timer->isActive())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            writes.push_back(msSince(start));
            timer->setInterval(delay);
        }
        std::vector<double> plains;
        for (int k = 0; k < repetitions; ++k) {
            Clock::time_point plainStart = Clock::now();
            QString widgetText = harness.form->RichEdit1()->toPlainText();
            plains.push_back(msSince(plainStart));
        }
        double plain = median(plains);
        Clock::time_point taking = Clock::now();
        std::string bytes = harness.text();
        double take = msSince(taking);
        bool written = std::filesystem::exists(keeper->store().filePath());
        double key = median(keys);
        double write = median(writes);
        met = met && written && key <= 5 && write <= 100;
        std::printf("%2zu MB: key %.2f ms (goal <= 5), timer run %.1f ms (goal <= 100; of it "
                    "toPlainText %.1f ms; EditorBytes::text() here would take %.1f ms)%s\n",
                    megabytes, key, write, plain, take, written ? "" : "  NO COPY WRITTEN");
        harness.form->close();
    }
    return met ? 0 : 1;
}
