// The statement history under the faults of a user's machine: two processes
// at once, a process killed mid-run, a damaged or unwritable file, a
// tampered count. Processes are forked children on a scratch database.
#include "SqlArea.h"
#include "ScratchDatabase.h"
#include "SqliteEngine.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarnwick::oracle;
namespace fs = std::filesystem;

namespace {

// Returns the first column of the first row as its text bytes, or "(none)" when the query yields
// no row, so a missing entry compares as a distinct string instead of failing.
std::string single(EngineConnection& db, const std::string& query, const BoundValues& values = {}) {
    auto result = db.openQuery(query, values);
    return result->eof() ? "(none)" : result->value(0).bytes;
}

// Looks up the execution count of one exact statement text in the SQL area view. For example,
// after one run of "SELECT 1 FROM DUAL" it returns "1", and for a text never run it returns
// "(none)".
std::string executions(EngineConnection& db, const std::string& text) {
    return single(db, "SELECT EXECUTIONS FROM SYS.V_$SQLAREA WHERE SQL_TEXT = :1", {text});
}

// Runs `body` in a forked child; its return value is the exit status.
pid_t startChild(const std::function<int()>& body) {
    pid_t pid = fork();
    // Only the child takes this branch and leaves through _exit, so the parent's atexit handlers
    // and buffered streams are not run or flushed a second time. An exception thrown by body
    // leaves the status at 99.
    if (pid == 0) {
        int status = 99;
        try {
            status = body();
        } catch (...) {
        }
        _exit(status);
    }
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Folds the wait status into one number: a normal exit gives its code, and a signal gives 128
    // plus the signal number, as shells report it. SIGKILL (9) therefore reads as 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SqlAreaFaults : public ::testing::Test {
protected:
    // Each test gets a fresh scratch database with one table, so the history file name derived
    // from its path is new for every test.
    void SetUp() override { scratch.exec("CREATE TABLE T(A)"); }
    // The notice handler is set on SqlArea itself, not on one object. Clearing it stops later
    // notices from landing in this fixture's vector after the fixture is destroyed.
    void TearDown() override { sqlite::SqlArea::setNoticeHandler(nullptr); }

    std::string historyFile() const {
        // Canonicalising the scratch path first means symlinks or relative parts in it do not
        // change the history file name.
        return sqlite::SqlArea::historyFileFor(fs::canonical(scratch.path()).string());
    }
    void catchNotices() {
        // Keeps every notice in arrival order; tests check either the count or the last one.
        sqlite::SqlArea::setNoticeHandler(
            [this](const std::string& text) { notices.push_back(text); });
    }

    ScratchDatabase scratch;
    std::vector<std::string> notices;
};

TEST_F(SqlAreaFaults, TwoProcessesAtOnceKeepEveryStatementAndAddTheirCounts) {
    constexpr int PerProcess = 400;
    int gate[2];
    // The parent never writes to the gate. It closes both ends, so each child's blocked read
    // returns 0 (end-of-file) at the same moment. A read returning anything else makes that child
    // exit with 2.
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (const char* tag : {"A", "B"}) {
        children.push_back(startChild([&, tag] {
            // Each child closes its own copy of the write end. Otherwise its own open writer would
            // keep its read from ever reaching end-of-file.
            close(gate[1]);
            char go;
            if (read(gate[0], &go, 1) != 0)
                return 2;
            // Logs on as user "A" or "B", so the two children record under different
            // PARSING_USER_ID values.
            auto db = sqlite::open(scratch.connectString(), std::string(tag) + "/pw");
            for (int k = 0; k < PerProcess; ++k) {
                // The tag is part of this text, so each child records 400 texts of its own, such
                // as "SELECT 7 FROM DUAL WHERE 'A' = 'X'". 'SHARED' is the one text both children
                // add to.
                db->openQuery(
                    "SELECT " + std::to_string(k) + " FROM DUAL WHERE '" + tag + "' = 'X'", {});
                db->openQuery("SELECT 'SHARED' FROM DUAL", {});
            }
            return 0;
        }));
    }
    close(gate[0]);
    close(gate[1]); // both start together
    for (pid_t child : children)
        EXPECT_EQ(exitStatus(child), 0);

    auto db = sqlite::open(scratch.connectString(), "reader/pw");
    // 2 × 400 = 800. An update lost between the two processes would show as a smaller count.
    EXPECT_EQ(executions(*db, "SELECT 'SHARED' FROM DUAL"), std::to_string(2 * PerProcess));
    // Counts, per user, the texts matching the per-process pattern. The 'SHARED' text has no
    // WHERE, so it is not counted here.
    for (const char* user : {"A", "B"})
        EXPECT_EQ(single(*db,
                         "SELECT COUNT(*) FROM SYS.V_$SQLAREA S JOIN ALL_USERS U ON "
                         "S.PARSING_USER_ID = U.USER_ID WHERE U.USERNAME = :1 AND S.SQL_TEXT "
                         "LIKE '% FROM DUAL WHERE %'",
                         {user}),
                  std::to_string(PerProcess))
            << user;
}

TEST_F(SqlAreaFaults, AKilledProcessLosesAtMostTheStatementItWasRecording) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    // The child runs distinct statements forever, writing one byte after each. The parent stops
    // reading after 300 bytes and kills it mid-run.
    pid_t child = startChild([&] {
        close(progress[0]);
        auto db = sqlite::open(scratch.connectString(), "scott/pw");
        for (int k = 0;; ++k) {
            db->openQuery("SELECT " + std::to_string(k) + " FROM DUAL", {});
            // The byte is written only after openQuery returns, so each byte the parent reads
            // stands for a statement whose run had finished in the child. A failed write makes the
            // child return 3.
            if (write(progress[1], "+", 1) != 1)
                return 3;
        }
    });
    close(progress[1]);
    int done = 0;
    char mark;
    // The loop stops at 300 bytes, or earlier if the pipe ends; done is the number of finished
    // statements seen.
    while (done < 300 && read(progress[0], &mark, 1) == 1)
        ++done;
    kill(child, SIGKILL);
    EXPECT_EQ(exitStatus(child), 128 + SIGKILL);
    close(progress[0]);

    auto db = sqlite::open(scratch.connectString(), "scott/pw");
    // Checks the first, middle and last acknowledged statements. With done = 300, those are the
    // texts for 0, 150 and 299, and each must be recorded exactly once.
    for (int k : {0, done / 2, done - 1})
        EXPECT_EQ(executions(*db, "SELECT " + std::to_string(k) + " FROM DUAL"), "1") << k;
    // Only a lower bound is checked, because the statement running when SIGKILL arrived may or may
    // not be present.
    EXPECT_GE(std::stoi(single(*db, "SELECT COUNT(*) FROM SYS.V_$SQLAREA")), done);
}

TEST_F(SqlAreaFaults, WhatAKilledProcessLeftIsMergedOnceByTheProcessesAfterIt) {
    constexpr int Statements = 200;
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    // The child logs on, runs one text 200 times while the parent holds the history file locked,
    // then waits in pause until it is killed. Three later processes must merge what it left
    // exactly once.
    pid_t killed = startChild([&] {
        close(toParent[0]);
        close(toChild[1]);
        auto db = sqlite::open(scratch.connectString(), "scott/pw");
        char go;
        // Two-step handshake: the child reports that it has logged on, then waits for the parent's
        // go byte before running any statement.
        if (write(toParent[1], "+", 1) != 1 || read(toChild[0], &go, 1) != 1)
            return 3;
        for (int k = 0; k < Statements; ++k)
            db->openQuery("SELECT 'LEFT' FROM DUAL", {});
        if (write(toParent[1], "+", 1) != 1)
            return 3;
        // pause keeps the child alive until SIGKILL, so it never reaches an orderly end of its
        // session.
        pause();
        return 0;
    });
    close(toParent[1]);
    close(toChild[0]);
    char mark;
    ASSERT_EQ(read(toParent[0], &mark, 1), 1); // logged on
    // Another process holds the record while the child runs, so nothing of
    // the child's is merged before it is killed.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(historyFile().c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's reserved lock right away instead of at the first write. The
    // file is therefore held before the child is told to go.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(write(toChild[1], "+", 1), 1);
    ASSERT_EQ(read(toParent[0], &mark, 1), 1); // statements run
    kill(killed, SIGKILL);
    EXPECT_EQ(exitStatus(killed), 128 + SIGKILL);
    // The lock is released only after the child is dead, so everything the child recorded is still
    // pending at that point.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    close(toParent[0]);
    close(toChild[1]);

    // Three processes open the record at once; each may find the file.
    std::vector<pid_t> children;
    // Three children log on concurrently. A child exits 5 if the count query returns no row at
    // all.
    for (int k = 0; k < 3; ++k)
        children.push_back(startChild([&] {
            auto db = sqlite::open(scratch.connectString(), "scott/pw");
            return single(*db, "SELECT COUNT(*) FROM SYS.V_$SQLAREA") == "(none)" ? 5 : 0;
        }));
    for (pid_t child : children)
        EXPECT_EQ(exitStatus(child), 0);
    auto db = sqlite::open(scratch.connectString(), "scott/pw");
    // Exactly 200 is required: a merge done twice by racing processes would show 400, and a lost
    // merge would show "(none)".
    EXPECT_EQ(executions(*db, "SELECT 'LEFT' FROM DUAL"), std::to_string(Statements));
    int pendingFiles = 0;
    // Counts files named "<history>.pending-...". Only the connection opened just above should
    // still own one, so the killed child's file must be gone.
    for (const auto& entry : fs::directory_iterator(fs::path(historyFile()).parent_path()))
        pendingFiles += entry.path().string().starts_with(historyFile() + ".pending-");
    EXPECT_EQ(pendingFiles, 1); // this process's own
}

TEST_F(SqlAreaFaults, AHalfMadePendingFileOfAnEndedProcessIsRemoved) {
    sqlite::open(scratch.connectString(), "scott/pw"); // makes the directory
    // The name uses the history file's pending prefix, and the file holds 100 'x' bytes instead of
    // anything the history writes.
    const std::string junk = historyFile() + ".pending-1-00000000";
    std::ofstream(junk) << std::string(100, 'x');
    auto db = sqlite::open(scratch.connectString(), "scott/pw");
    db->openQuery("SELECT 1 FROM DUAL", {});
    EXPECT_EQ(executions(*db, "SELECT 1 FROM DUAL"), "1");
    // The logon must have deleted the planted file while still recording the new statement.
    EXPECT_FALSE(fs::exists(junk));
}

TEST_F(SqlAreaFaults, ADamagedFileIsSetAsideAndANewHistoryStarted) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        bool isDirectory;
    };
    // The garbage case overwrites the file with 8192 'x' bytes; the other case puts a directory
    // with a child entry where the file should be.
    const Case cases[] = {
        {"garbage", [](const std::string& file) { std::ofstream(file) << std::string(8192, 'x'); },
         false},
        {"a directory", [](const std::string& file) { fs::create_directories(file + "/inner"); },
         true},
    };
    catchNotices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = historyFile();
        {
            auto db = sqlite::open(scratch.connectString(), "scott/pw");
            db->openQuery("SELECT 'BEFORE' FROM DUAL", {});
        }
        fs::remove_all(file);
        // The -wal and -shm companions are removed too, so SQLite cannot pair a stale log with the
        // replacement.
        fs::remove(file + "-wal");
        fs::remove(file + "-shm");
        c.damage(file);

        auto db = sqlite::open(scratch.connectString(), "scott/pw");
        db->openQuery("SELECT 'AFTER' FROM DUAL", {});
        EXPECT_EQ(executions(*db, "SELECT 'AFTER' FROM DUAL"), "1");
        // After the logon the path must be a regular file again: a new history, not the damaged
        // object.
        EXPECT_TRUE(fs::is_regular_file(file));

        std::vector<fs::path> aside;
        // Collects entries named "<history>.damaged-..." but skips their -wal and -shm companions.
        // Exactly one must exist for each case.
        for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
            if (entry.path().string().starts_with(file + ".damaged-") &&
                !entry.path().string().ends_with("-wal") &&
                !entry.path().string().ends_with("-shm"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::is_directory(aside[0]), c.isDirectory);
        if (!c.isDirectory) {
            // 8192 bytes, the size of the garbage written, shows the damaged file was moved aside
            // whole.
            EXPECT_EQ(fs::file_size(aside[0]), 8192u);
        }
        // Removing the set-aside copy keeps the next case's count at one.
        fs::remove_all(aside[0]);
        ASSERT_FALSE(notices.empty());
        // Only the last notice is checked, because the notices vector gathers notices from both
        // cases.
        EXPECT_NE(notices.back().find("壊れて"), std::string::npos) << notices.back();
    }
}

TEST_F(SqlAreaFaults, AnUnwritableHistoryIsSaidOnceAndStatementsStillRun) {
    struct Case {
        const char* what;
        std::function<void()> before; // in the child, before the logon
        std::function<void()> after;  // in the child, after it
        const char* said;
        bool keptForLater = false; // merged once the disk has room
    };
    const Case cases[] = {
        // The merge fails; one notice with SQLite's words, never a second
        // that contradicts it.
        {"a full disk", [] {},
         [] {
             // A 256 KiB (262144-byte) limit is set after the logon. The loop then writes 20 texts
             // of 60000 bytes, about 1.2 MB, which exceeds the limit.
             rlimit limit{256 * 1024, 256 * 1024};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         "あとで書き込み直します", true},
        // Root may write anywhere: the child gives it up.
        {"a read-only directory",
         [this] {
             std::string readOnly = scratch.dir() + "/read-only";
             // The read-only 0555 folder becomes XDG_DATA_HOME, so the history cannot be created
             // under it.
             mkdir(readOnly.c_str(), 0555);
             chmod(scratch.dir().c_str(), 0755);
             chmod(scratch.path().c_str(), 0666);
             setenv("XDG_DATA_HOME", readOnly.c_str(), 1);
             // setgid comes before setuid, because after dropping the user ID the process may no
             // longer change its group. A failed drop makes the child exit with 10.
             if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                 _exit(10);
         },
         [] {}, "作成または書き込みできません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The child reports "<statements run> <notices> <first notice>".
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t child = startChild([&] {
            close(report[0]);
            // Under the default action, writing past RLIMIT_FSIZE ends the process. Exit status 0
            // therefore means the history never let that happen.
            std::signal(SIGXFSZ, SIG_DFL); // as a process starts
            std::vector<std::string> told;
            sqlite::SqlArea::setNoticeHandler(
                [&](const std::string& text) { told.push_back(text); });
            c.before();
            auto db = sqlite::open(scratch.connectString(), "scott/pw");
            c.after();
            int ran = 0;
            // Twenty texts of about 60 KB, each one letter from 'a' to 't' repeated, so every text
            // is distinct.
            for (int k = 0; k < 20; ++k) {
                db->openQuery("SELECT '" + std::string(60000, static_cast<char>('a' + k)) +
                                  "' FROM DUAL",
                              {});
                ++ran;
            }
            // Reading the record waits for what was recorded, or for its
            // failure.
            single(*db, "SELECT COUNT(*) FROM SYS.V_$SQLAREA");
            // A second logon on the same file adds nothing to what was said.
            auto again = sqlite::open(scratch.connectString(), "scott/pw");
            again->openQuery("SELECT 'AGAIN' FROM DUAL", {});
            single(*again, "SELECT COUNT(*) FROM SYS.V_$SQLAREA");
            // The report reads, for example, "20 1 <notice>": all 20 statements ran, and one
            // notice was seen across both logons.
            std::string line = std::to_string(ran) + " " + std::to_string(told.size()) + " " +
                               (told.empty() ? "" : told[0]);
            return write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size())
                       ? 0
                       : 4;
        });
        close(report[1]);
        std::string line(4096, '\0');
        // A single read of at most 4096 bytes; a failed read (negative return) leaves an empty
        // line.
        line.resize(static_cast<size_t>(std::max<ssize_t>(0, read(report[0], line.data(), 4096))));
        close(report[0]);
        EXPECT_EQ(exitStatus(child), 0);
        EXPECT_TRUE(line.starts_with("20 1 ")) << line;
        EXPECT_NE(line.find(c.said), std::string::npos) << line;
        // "not an error" is SQLite's message for a success code. It must not appear as the reason
        // given in the notice.
        EXPECT_EQ(line.find("not an error"), std::string::npos) << line;
        // The last text written was 't' repeated. A later logon without the limit must find it
        // recorded exactly once.
        if (c.keptForLater) {
            auto db = sqlite::open(scratch.connectString(), "scott/pw");
            EXPECT_EQ(executions(*db, "SELECT '" + std::string(60000, 't') + "' FROM DUAL"), "1");
        }
    }
}

std::string contents(const std::string& path) {
    // Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    // Masking with 07777 keeps the setuid, setgid and sticky bits along with the permissions. A
    // failed stat returns 0.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Someone who could write where the history is kept plants a link or
// prepares a folder; the history must write nothing through it and change
// no mode, keep the session's statements in memory and say why, once.
TEST(SqlAreaTrust, PlantedLinksAndOpenFoldersKeepTheHistoryInMemory) {
    struct Place {
        // The folder chain under the scratch folder: data, data/tarnwick and the history file's
        // folder, which the Place below takes to be tarnwick/sqlarea.
        std::string data, tarnwick, sqlarea, file; // file: the history file
        std::string elsewhere;                     // a folder outside
    };
    struct Case {
        const char* what;
        std::function<void(const Place&)> plant;
        std::function<void(const Place&)> untouched; // EXPECTs on what was planted
        const char* said;
        bool needsRoot = false;
    };
    auto ownDatabase = [](const Place& p) { return p.elsewhere + "/own.db"; };
    auto link = [](const std::string& target, const std::string& at) {
        // ASSERT_EQ inside a void lambda returns only from the lambda, not from the test.
        ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    };
    auto noHistoryIn = [](const std::string& dir) {
        // Fails for any entry whose name contains ".sqlite", which is how the tests check that no
        // history was created in the folder.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_FALSE(entry.path().filename().string().find(".sqlite") != std::string::npos)
                << entry.path();
    };
    const Case cases[] = {
        {"the file a link to the user's database",
         [&](const Place& p) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(ownDatabase(p).c_str(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE TABLE MINE(A)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             chmod(ownDatabase(p).c_str(), 0644);
             link(ownDatabase(p), p.file);
         },
         [&](const Place& p) {
             std::string bytes = contents(ownDatabase(p));
             ASSERT_GE(bytes.size(), 100u);
             // Byte 18 of an SQLite header is 1 for a rollback journal and 2 for WAL. Staying 1
             // shows the user's database was not switched to WAL.
             EXPECT_EQ(bytes[18], 1) << "switched to WAL";
             // "statements" is the history's table name. It must not appear anywhere in the user's
             // database bytes.
             EXPECT_EQ(bytes.find("statements"), std::string::npos);
             EXPECT_FALSE(fs::exists(ownDatabase(p) + "-wal"));
             EXPECT_EQ(modeOf(ownDatabase(p)), 0644u);
         },
         "シンボリックリンク"},
        {"the file a link to a text file",
         [&](const Place& p) {
             std::ofstream(p.elsewhere + "/notes.txt") << "my notes\n";
             chmod((p.elsewhere + "/notes.txt").c_str(), 0644);
             link(p.elsewhere + "/notes.txt", p.file);
         },
         [](const Place& p) {
             EXPECT_EQ(contents(p.elsewhere + "/notes.txt"), "my notes\n");
             EXPECT_EQ(modeOf(p.elsewhere + "/notes.txt"), 0644u);
         },
         "シンボリックリンク"},
        {"the log file a link to a text file",
         [&](const Place& p) {
             std::ofstream(p.elsewhere + "/notes.txt") << "my notes\n";
             // Only the -wal companion is planted as a link, pointing at a text file that must
             // keep its contents.
             link(p.elsewhere + "/notes.txt", p.file + "-wal");
         },
         [](const Place& p) { EXPECT_EQ(contents(p.elsewhere + "/notes.txt"), "my notes\n"); },
         "シンボリックリンク"},
        {"sqlarea a link to a folder anyone may write",
         [&](const Place& p) {
             // 01777 is world-writable with the sticky bit set. The mode must still be exactly
             // that afterwards.
             chmod(p.elsewhere.c_str(), 01777);
             fs::remove(p.sqlarea);
             link(p.elsewhere, p.sqlarea);
         },
         [&](const Place& p) {
             noHistoryIn(p.elsewhere);
             EXPECT_EQ(modeOf(p.elsewhere), 01777u);
         },
         "シンボリックリンク"},
        {"tarnwick a link to a folder",
         [&](const Place& p) {
             // The real folder is moved outside and linked back, so the chain still resolves but
             // has a link at the program's own level.
             fs::rename(p.tarnwick, p.elsewhere + "/tarnwick");
             link(p.elsewhere + "/tarnwick", p.tarnwick);
         },
         [&](const Place& p) { noHistoryIn(p.elsewhere + "/tarnwick/sqlarea"); },
         "シンボリックリンク"},
        {"sqlarea writable by others", [](const Place& p) { chmod(p.sqlarea.c_str(), 0777); },
         [&](const Place& p) {
             // Mode 0777 lets other users write into sqlarea. The mode must not be tightened, and
             // no file may be created there.
             noHistoryIn(p.sqlarea);
             EXPECT_EQ(modeOf(p.sqlarea), 0777u);
         },
         "他のユーザーも書き込めます"},
        {"tarnwick writable by its group", [](const Place& p) { chmod(p.tarnwick.c_str(), 0770); },
         [&](const Place& p) {
             // Mode 0770 on tarnwick lets its group write, which is enough to refuse the whole
             // chain below it.
             noHistoryIn(p.sqlarea);
             EXPECT_EQ(modeOf(p.tarnwick), 0770u);
         },
         "他のユーザーも書き込めます"},
        {"sqlarea owned by another user",
         [](const Place& p) { ASSERT_EQ(chown(p.sqlarea.c_str(), 65534, 65534), 0); },
         [&](const Place& p) { noHistoryIn(p.sqlarea); }, "所有者が別のユーザー", true},
        {"the file owned by another user",
         [](const Place& p) {
             std::ofstream(p.file) << "";
             ASSERT_EQ(chown(p.file.c_str(), 65534, 65534), 0);
         },
         [](const Place& p) { EXPECT_EQ(fs::file_size(p.file), 0u); }, "所有者が別のユーザー",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that chown to uid 65534 need root. Without root they are reported on stdout and
        // skipped.
        if (c.needsRoot && geteuid() != 0) {
            std::cout << "skipped without root: " << c.what << '\n';
            continue;
        }
        ScratchDatabase scratch;
        scratch.exec("CREATE TABLE T(A)");
        const std::string file =
            sqlite::SqlArea::historyFileFor(fs::canonical(scratch.path()).string());
        // data and tarnwick are spelled out here, while the history folder and file come from
        // historyFileFor.
        Place place{scratch.dir() + "/data", scratch.dir() + "/data/tarnwick",
                    fs::path(file).parent_path().string(), file, scratch.dir() + "/elsewhere"};
        fs::create_directories(place.sqlarea);
        fs::create_directories(place.elsewhere);
        // Private modes on both folders mean each case changes only what it plants.
        chmod(place.tarnwick.c_str(), 0700);
        chmod(place.sqlarea.c_str(), 0700);
        c.plant(place);

        std::vector<std::string> notices;
        sqlite::SqlArea::setNoticeHandler(
            [&](const std::string& text) { notices.push_back(text); });
        {
            auto db = sqlite::open(scratch.connectString(), "scott/pw");
            db->openQuery("SELECT 'KEPT' FROM DUAL", {});
            // The count still reaches 1 with the history kept in memory. The second logon just
            // below must not add a notice, as the size check of 1 confirms.
            EXPECT_EQ(executions(*db, "SELECT 'KEPT' FROM DUAL"), "1");
            auto again = sqlite::open(scratch.connectString(), "scott/pw");
        }
        // The handler is cleared before the vector is checked, so no later notice writes into a
        // vector about to go out of scope.
        sqlite::SqlArea::setNoticeHandler(nullptr);
        c.untouched(place);
        EXPECT_EQ(notices.size(), 1u);
        const std::string said = notices.empty() ? "" : notices[0];
        EXPECT_NE(said.find("メモリに残します"), std::string::npos) << said;
        // Each notice must carry both the in-memory phrase and the reason phrase for its case.
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// A link above the program's own folders (a data folder on another disk) is
// the user's set-up: followed, and the history kept in its file there.
TEST(SqlAreaTrust, ALinkToTheDataFolderIsTheUsersOwn) {
    ScratchDatabase scratch;
    scratch.exec("CREATE TABLE T(A)");
    fs::create_directories(scratch.dir() + "/disk/data");
    // scratch/data becomes a link to scratch/disk/data, one level above the program's own folders.
    ASSERT_EQ(symlink((scratch.dir() + "/disk/data").c_str(), (scratch.dir() + "/data").c_str()),
              0);
    std::vector<std::string> notices;
    sqlite::SqlArea::setNoticeHandler([&](const std::string& text) { notices.push_back(text); });
    {
        auto db = sqlite::open(scratch.connectString(), "scott/pw");
        db->openQuery("SELECT 'ON DISK' FROM DUAL", {});
        EXPECT_EQ(executions(*db, "SELECT 'ON DISK' FROM DUAL"), "1");
    }
    sqlite::SqlArea::setNoticeHandler(nullptr);
    // No notice at all: following a link at this level is accepted silently.
    EXPECT_TRUE(notices.empty()) << notices[0];
    const std::string file =
        sqlite::SqlArea::historyFileFor(fs::canonical(scratch.path()).string());
    // Takes the history file's path relative to scratch/data and rebuilds it under the link
    // target. The file must exist there.
    EXPECT_TRUE(fs::is_regular_file(fs::path(scratch.dir() + "/disk/data") /
                                    fs::path(file).lexically_relative(scratch.dir() + "/data")));
}

// A file-size limit below the pending file's size: SIGXFSZ must not end the
// program at logon; the history is kept in memory and said so.
TEST_F(SqlAreaFaults, AFileSizeLimitAtLogonKeepsTheHistoryInMemory) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = startChild([&] {
        close(report[0]);
        std::signal(SIGXFSZ, SIG_DFL); // as a process starts, whatever this one did
        // A limit of 1 MiB (1048576 bytes), set before the logon in this test.
        rlimit limit{1024 * 1024, 1024 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<std::string> told;
        sqlite::SqlArea::setNoticeHandler([&](const std::string& text) { told.push_back(text); });
        auto db = sqlite::open(scratch.connectString(), "scott/pw");
        db->openQuery("SELECT 'LIMITED' FROM DUAL", {});
        // Expected "1 1 ...": one recorded execution, kept in memory, and one notice.
        std::string line = executions(*db, "SELECT 'LIMITED' FROM DUAL") + " " +
                           std::to_string(told.size()) + " " + (told.empty() ? "" : told[0]);
        return write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0
                                                                                               : 4;
    });
    close(report[1]);
    std::string line(4096, '\0');
    line.resize(static_cast<size_t>(std::max<ssize_t>(0, read(report[0], line.data(), 4096))));
    close(report[0]);
    // The failure message explains that a status of 128 + SIGXFSZ means the signal ended the
    // child.
    EXPECT_EQ(exitStatus(child), 0) << "128 + " << SIGXFSZ << " is death by SIGXFSZ";
    EXPECT_TRUE(line.starts_with("1 1 ")) << line;
    EXPECT_NE(line.find("メモリに残します"), std::string::npos) << line;
    EXPECT_NE(line.find("確保できません"), std::string::npos) << line;
}

TEST_F(SqlAreaFaults, ATamperedCountStopsAtTheLargestInteger) {
    auto db = sqlite::open(scratch.connectString(), "scott/pw");
    db->openQuery("SELECT 1 FROM DUAL", {});
    ASSERT_EQ(executions(*db, "SELECT 1 FROM DUAL"), "1");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(historyFile().c_str(), &raw), SQLITE_OK);
    // 9223372036854775807 is the largest signed 64-bit integer, 2^63 − 1. One more run must leave
    // the count there instead of wrapping to a negative number.
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE statements SET executions = 9223372036854775807", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    db->openQuery("SELECT 1 FROM DUAL", {});
    EXPECT_EQ(executions(*db, "SELECT 1 FROM DUAL"), "9223372036854775807");
}

TEST_F(SqlAreaFaults, TheFilesArePrivateToTheUser) {
    // A umask of 022 would leave new files readable by group and others. The 0600 and 0700 checks
    // below therefore show the modes are set on purpose.
    umask(022);
    auto db = sqlite::open(scratch.connectString(), "scott/pw");
    db->openQuery("SELECT 1 FROM DUAL", {});
    std::string file = historyFile();
    struct Expected {
        std::string path;
        mode_t mode;
    };
    // Expected modes: 0700 for the folder and 0600 for the file and its -wal. Any pending file,
    // also 0600, is added in the loop below.
    std::vector<Expected> expected{Expected{fs::path(file).parent_path().string(), 0700},
                                   Expected{file, 0600}, Expected{file + "-wal", 0600}};
    int pendingFiles = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        if (entry.path().string().starts_with(file + ".pending-")) {
            expected.push_back({entry.path().string(), 0600});
            ++pendingFiles;
        }
    EXPECT_EQ(pendingFiles, 1);
    for (const Expected& e : expected) {
        struct stat st {};
        ASSERT_EQ(stat(e.path.c_str(), &st), 0) << e.path;
        // Only the 0777 bits are compared here, unlike modeOf.
        EXPECT_EQ(st.st_mode & 0777, e.mode) << e.path;
    }
}

TEST(SqlAreaBounds, KeepsTheMostRecentStatementsAndTheBeginningOfLongTexts) {
    sqlite::SqlArea area(""); // in memory: the same statements, faster
    // Logs on before recording anything.
    area.logOn("SCOTT");
    // Fills the area to MaxStatements entries, with texts "SELECT 0" up to "SELECT
    // <MaxStatements-1>".
    for (size_t k = 0; k < sqlite::SqlArea::MaxStatements; ++k)
        area.record("SELECT " + std::to_string(k));
    // Running "SELECT 0" again makes it the most recent. "SELECT NEW" and the long text then push
    // out the two least recent, "SELECT 1" and "SELECT 2".
    area.record("SELECT 0"); // run again: now the most recent
    area.record("SELECT NEW");
    // A three-byte character across the cut is left out whole.
    std::string longText(sqlite::SqlArea::MaxTextBytes - 1, 'x');
    longText += "日本";
    area.record(longText);

    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(area.reader(),
                                 "SELECT count(*), sum(sql_text = 'SELECT 0'), "
                                 "sum(sql_text = 'SELECT 1'), sum(sql_text = 'SELECT 2'), "
                                 "max(length(CAST(sql_text AS BLOB))) FROM statements",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // After the two evictions the table holds 10000 rows.
    EXPECT_EQ(sqlite3_column_int64(stmt, 0), 10000);
    EXPECT_EQ(sqlite3_column_int64(stmt, 1), 1); // kept: run again
    EXPECT_EQ(sqlite3_column_int64(stmt, 2), 0); // the two least recent are gone
    EXPECT_EQ(sqlite3_column_int64(stmt, 3), 0);
    // Measures length in bytes through CAST AS BLOB, since length() on TEXT counts characters.
    EXPECT_EQ(sqlite3_column_int64(stmt, 4), sqlite::SqlArea::MaxTextBytes - 1);
    sqlite3_finalize(stmt);
}

} // namespace
