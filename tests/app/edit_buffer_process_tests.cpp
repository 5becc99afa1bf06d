// The real executable as SQL*Plus runs it: started on an edit buffer, it
// stays in the foreground until its window closes, then writes the buffer
// back. The window is closed with SIGTERM, which the program handles as a
// normal close.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace {

// True once the process has its SIGTERM handler in place.
bool catchesSigterm(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

class EditBufferProcessTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
};

void EditBufferProcessTest::roundTrip_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("CR LF") << QByteArray("select * from \x93\xfa\r\n/\r\n")
                           << QByteArray("select * from \x93\xfa\r\n/\r\n");
    QTest::newRow("LF") << QByteArray("select *\nfrom dual\n/\n")
                        << QByteArray("select *\r\nfrom dual\r\n/\r\n");
}

void EditBufferProcessTest::roundTrip() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    QString buffer = dir.filePath(u"afiedt.buf"_s);
    {
        QFile out(buffer);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }

    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // No credential store here: the program must go on without one.
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARNWICK_EXECUTABLE), {buffer});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catchesSigterm(program.processId()), 10000);

    // It stays in the foreground with its window open.
    QVERIFY(!program.waitForFinished(500));
    QCOMPARE(program.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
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

QTEST_GUILESS_MAIN(EditBufferProcessTest)
#include "edit_buffer_process_tests.moc"
