// A stop request ends a long call on the SQLite engine from another thread,
// through the database object and without its call lock.
#include "Database.h"
#include "ScratchDatabase.h"
#include "SqliteConnection.h"
#include "SqliteEngine.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using namespace tarnwick::oracle;

namespace {

TEST(SqliteInterrupt, EndsALongSortedQueryFromAnotherThread) {
    ScratchDatabase scratch;
    CallLock lock = makeCallLock();
    auto database = std::make_shared<Database>(lock, std::shared_ptr<EngineConnection>(sqlite::open(
                                                         scratch.connectString(), "scott/tiger")));
    // Interrupting while nothing runs does no harm.
    database->interrupt();
    EXPECT_NO_THROW(database->CreateDynaset("SELECT 1 FROM DUAL", DynasetOption::ReadOnly));

    std::atomic<bool> done = false;
    std::atomic<bool> interrupted = false;
    auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        try {
            database->CreateDynaset("WITH RECURSIVE C(N) AS (SELECT 1 UNION ALL SELECT N + 1 "
                                    "FROM C WHERE N < 100000000) SELECT N FROM C ORDER BY -N",
                                    DynasetOption::ReadOnly);
        } catch (const InterruptedError&) {
            interrupted = true;
        } catch (const DatabaseError&) {
        }
        done = true;
    });
    // The worker holds the call lock while it sorts; interrupt() needs none.
    // It is repeated because one sent before the statement starts is lost.
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        database->interrupt();
    }
    worker.join();
    EXPECT_TRUE(interrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(database->LastServerErrText(), sjis(u"処理が中断されました（interrupted）。"));
    // The connection goes on working.
    auto next = database->CreateDynaset("SELECT DUMMY FROM DUAL", DynasetOption::ReadOnly);
    EXPECT_EQ(next.resultSet->value(0).bytes, "X");
}

// Another program holds the database locked: the open waits for the lock,
// and an interrupt ends that wait at once rather than after the busy
// timeout; once the lock goes the same connection reads again.
TEST(SqliteInterrupt, EndsTheWaitForAnotherProgramsLock) {
    ScratchDatabase scratch;
    scratch.exec("CREATE TABLE T(A INTEGER); INSERT INTO T VALUES(1);");
    auto database = std::make_shared<Database>(
        makeCallLock(),
        std::shared_ptr<EngineConnection>(sqlite::open(scratch.connectString(), "scott/tiger")));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(scratch.path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::atomic<bool> started = false;
    std::atomic<bool> interrupted = false;
    std::thread worker([&] {
        started = true;
        try {
            database->CreateDynaset("SELECT A FROM T", DynasetOption::ReadOnly);
        } catch (const InterruptedError&) {
            interrupted = true;
        } catch (const DatabaseError&) {
        }
    });
    while (!started)
        std::this_thread::yield();
    // Well inside the wait for the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto stop = std::chrono::steady_clock::now();
    database->interrupt();
    worker.join();
    auto waited = std::chrono::steady_clock::now() - stop;
    EXPECT_TRUE(interrupted);
    EXPECT_LT(waited, std::chrono::milliseconds(sqlite::BusyTimeoutMs / 3));

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    auto next = database->CreateDynaset("SELECT A FROM T", DynasetOption::ReadOnly);
    EXPECT_EQ(next.resultSet->value(0).bytes, "1");
}

} // namespace
