// The real executable as SQL*Plus runs it: started on an edit buffer, it
// stays in the foreground until its window closes, then writes the buffer
// back and ends at once, since SQL*Plus waits for it on every EDIT. The
// window is closed with SIGTERM, which the program handles as a normal
// close.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <csignal>
#if defined(_WIN32)
// These tests end the window from outside with SIGTERM. A program with
// windows on Windows gets its session's end as window messages instead,
// which the offscreen platform never receives.
#define SKIP_WITHOUT_SIGTERM() QSKIP("ends the program with SIGTERM, which Windows lacks")
#else
#include <sys/resource.h>
#define SKIP_WITHOUT_SIGTERM() (void)0
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// True once the process has its SIGTERM handler in place.
bool catchesSigterm(qint64 pid) {
#if defined(_WIN32)
    return pid != 0;
#endif
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Starts the program on `buffer` in `dir`, with no credential store
// reachable, and waits until it serves SIGTERM.
bool startProgram(QProcess& program, const QString& dir, const QString& buffer) {
    program.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARNWICK_EXECUTABLE), {buffer});
    if (!program.waitForStarted())
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!catchesSigterm(program.processId()) && waited.elapsed() < 10000)
        QTest::qWait(20);
    return catchesSigterm(program.processId());
}

void sendSigterm(qint64 pid) {
#if !defined(_WIN32)
    ::kill(static_cast<pid_t>(pid), SIGTERM);
#else
    Q_UNUSED(pid);
#endif
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

} // namespace

class EditBufferProcessTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void endsSoonAfterClose_data();
    void endsSoonAfterClose();
    void informationOptions_data();
    void informationOptions();
    void failedSaveOnSigtermGoesToStandardError();
    void launchesNoSessionBus();
};

void EditBufferProcessTest::roundTrip_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("CR LF") << QByteArray("select * from \x93\xfa\r\n/\r\n")
                           << QByteArray("select * from \x93\xfa\r\n/\r\n");
    QTest::newRow("LF") << QByteArray("select *\nfrom dual\n/\n")
                        << QByteArray("select *\nfrom dual\n/\n");
}

void EditBufferProcessTest::roundTrip() {
    SKIP_WITHOUT_SIGTERM();
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    QString buffer = dir.filePath(u"afiedt.buf"_s);
    writeFile(buffer, file);

    // No credential store here: the program must go on without one.
    QProcess program;
    QVERIFY(startProgram(program, dir.path(), buffer));

    // It stays in the foreground with its window open.
    QVERIFY(!program.waitForFinished(500));
    QCOMPARE(program.state(), QProcess::Running);

    sendSigterm(program.processId());
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QFile back(buffer);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), written);
    QFile settings(dir.filePath(u"Tarnwick.ini"_s));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), QByteArray("[Environment]\r\nUID\r\nDSN\r\nwStrSQL\r\n"));
}

void EditBufferProcessTest::informationOptions_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("expectedStart");
    QTest::newRow("--help") << u"--help"_s << QByteArray("使い方: tarnwick [ファイル]\n");
    QTest::newRow("-h") << u"-h"_s << QByteArray("使い方: tarnwick [ファイル]\n");
    QTest::newRow("--version") << u"--version"_s << QByteArray("tarnwick " TARNWICK_VERSION "\n");
}

// Asked for help or the version, the program answers on standard output and
// ends without a window: with no display to open one on, starting the user
// interface would fail.
void EditBufferProcessTest::informationOptions() {
    QFETCH(QString, option);
    QFETCH(QByteArray, expectedStart);
    QTemporaryDir dir;
    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARNWICK_EXECUTABLE), {option});
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Text on standard output ends its lines as the system's consoles do.
#if defined(_WIN32)
    expectedStart.replace("\n", "\r\n");
#endif
    const QByteArray output = program.readAllStandardOutput();
    QVERIFY2(output.startsWith(expectedStart), output.constData());
    QCOMPARE(program.readAllStandardError(), QByteArray());
    // Nothing of a run happened: no settings file written.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void EditBufferProcessTest::endsSoonAfterClose_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("boundMs");
    // Without a password the credential store is not asked at all; the goal
    // is 100 ms, the bound leaves room for a loaded machine and sanitizers.
    QTest::newRow("no password") << QByteArray() << 1500;
    // A password leaving an old settings file goes to the store, which is
    // unreachable: the close waits no longer than the store's bounded wait.
    QTest::newRow("password to store")
        << QByteArray("[Environment]\r\nscott/tiger\r\nORCL\r\n") << 3000 + 1500;
}

void EditBufferProcessTest::endsSoonAfterClose() {
    SKIP_WITHOUT_SIGTERM();
    QFETCH(QByteArray, settings);
    QFETCH(int, boundMs);
    QTemporaryDir dir;
    QString buffer = dir.filePath(u"afiedt.buf"_s);
    writeFile(buffer, "select 1\r\n/\r\n");
    if (!settings.isEmpty())
        writeFile(dir.filePath(u"Tarnwick.ini"_s), settings);
    QProcess program;
    QVERIFY(startProgram(program, dir.path(), buffer));
    QElapsedTimer closing;
    closing.start();
    sendSigterm(program.processId());
    QVERIFY(program.waitForFinished(15000));
    qint64 took = closing.elapsed();
    qInfo("ended %lld ms after SIGTERM", took);
    QVERIFY2(took < boundMs, qPrintable(u"%1 ms"_s.arg(took)));
    QCOMPARE(program.exitCode(), 0);
}

// A termination signal must not wait for a click: with a file-size limit
// below the buffer's size the save fails, and the program says so on
// standard error and ends with a failure status.
void EditBufferProcessTest::failedSaveOnSigtermGoesToStandardError() {
    SKIP_WITHOUT_SIGTERM();
    QTemporaryDir dir;
    QString buffer = dir.filePath(u"afiedt.buf"_s);
    QByteArray text = "select '" + QByteArray(64 * 1024, 'x') + "' from dual\n/\n";
    writeFile(buffer, text);
    QProcess program;
#if !defined(_WIN32)
    program.setChildProcessModifier([] {
        rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
#endif
    QVERIFY(startProgram(program, dir.path(), buffer));
    sendSigterm(program.processId());
    bool ended = program.waitForFinished(15000);
    if (!ended)
        program.kill();
    QVERIFY2(ended, "still running 15 s after SIGTERM");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(errors.contains(u"編集バッファを保存できませんでした。"_s), qPrintable(errors));
    QVERIFY2(errors.contains(buffer), qPrintable(errors));
    QFile back(buffer);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), text); // the old content stays
}

// Processes whose environment holds `marker` (NAME=value): the program and
// whatever it started, daemons that left it included.
QMap<int, QString> processesWith(const QByteArray& marker) {
    QMap<int, QString> found;
    QDirIterator proc(u"/proc"_s, QDir::Dirs | QDir::NoDotAndDotDot);
    while (proc.hasNext()) {
        QString dir = proc.next();
        QFile environment(dir + u"/environ"_s);
        if (!environment.open(QIODevice::ReadOnly) ||
            !environment.readAll().split('\0').contains(marker))
            continue;
        QFile command(dir + u"/cmdline"_s);
        command.open(QIODevice::ReadOnly);
        found.insert(QFileInfo(dir).fileName().toInt(),
                     QString::fromLocal8Bit(command.readAll().replace('\0', ' ')));
    }
    return found;
}

// Without DBUS_SESSION_BUS_ADDRESS, on an X display, Qt's D-Bus use would
// launch a session bus (dbus-launch --autolaunch and its dbus-daemon) that
// outlives the program. On a display of its own (Xvfb), the program runs
// and ends, and no process it started is left.
void EditBufferProcessTest::launchesNoSessionBus() {
    SKIP_WITHOUT_SIGTERM();
    QProcess xvfb;
    xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s});
    if (!xvfb.waitForStarted())
        QSKIP("Xvfb is not installed (scripts/setup.sh installs it)");
    QByteArray display;
    QElapsedTimer waited;
    waited.start();
    while (!display.endsWith('\n') && waited.elapsed() < 10000) {
        xvfb.waitForReadyRead(100);
        display += xvfb.readAllStandardOutput();
    }
    QVERIFY2(display.endsWith('\n'), "Xvfb named no display");

    QTemporaryDir dir;
    QString buffer = dir.filePath(u"afiedt.buf"_s);
    writeFile(buffer, "select 1\r\n/\r\n");
    QByteArray marker = "TARNWICK_TEST_MARK=" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"DISPLAY"_s, u":"_s + QString::fromLatin1(display.trimmed()));
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"XDG_STATE_HOME"_s, dir.filePath(u"state"_s));
    env.insert(QString::fromLatin1(marker.split('=').front()),
               QString::fromLatin1(marker.split('=').back()));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARNWICK_EXECUTABLE), {buffer});
    QVERIFY(program.waitForStarted());
    waited.restart();
    while (!catchesSigterm(program.processId()) && waited.elapsed() < 10000)
        QTest::qWait(20);
    // The window is up and the platform's start-up done.
    QTest::qWait(1500);
    sendSigterm(program.processId());
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitCode(), 0);
    QTest::qWait(300);
    QMap<int, QString> left = processesWith(marker);
    for (auto process = left.cbegin(); process != left.cend(); ++process)
        sendSigterm(process.key());
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    QVERIFY2(left.isEmpty(), qPrintable(left.values().join(u"; "_s)));
}

QTEST_GUILESS_MAIN(EditBufferProcessTest)
#include "EditBufferProcessTest.moc"
