// The Oracle engine's session where the server is unkind: stops that meet a
// call or none, locks between two sessions, a connection that drops or a
// network that stops answering, warnings, and clients without the Japanese
// character sets. Against the test double of the client library.
#include "Environment.h"
#include "OciContext.h"
#include "OciDouble.h"
#include "OciEngine.h"
#include "OciLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

using namespace tarnwick::oracle;
using namespace tarnwick::oracle::oci;
namespace dbl = ocidouble;
using dbl::Reply;

namespace {

class OciSession : public ::testing::Test {
protected:
    void SetUp() override {
        tarnwick::platform::setEnvironmentVariable(LibraryVariable, TARNWICK_OCI_DOUBLE);
        dbl::reset();
    }
    void TearDown() override {
        dbl::restoreNetwork();
        tarnwick::platform::unsetEnvironmentVariable(LibraryVariable);
    }

    static std::unique_ptr<EngineConnection> connect() {
        return oci::open("dbhost:1521/ORCLPDB1", "scott/tiger");
    }
};

Reply rows(std::int64_t count) {
    Reply r;
    r.columns = {{"N", SQLT_NUM, 22, 10, 0}};
    r.rows = {{"1"}, {"2"}, {"3"}};
    r.rowTotal = count;
    return r;
}

// A stop as the result window sends it: interrupt() again and again until
// the worker has ended, then clearInterrupt().
TEST_F(OciSession, AStopSendsOneBreakAndTheCleanupReleasesTheLocks) {
    Reply locking = rows(5000);
    locking.locks = {"EMP:7", "EMP:8"};
    locking.blockFetchCall = 2; // the count waits for the break
    dbl::script("SELECT N FROM EMP FOR UPDATE", locking);
    Reply update;
    update.locks = {"EMP:7"};
    update.rowCount = 1;
    dbl::script("UPDATE EMP SET N = N WHERE N = 7", update);
    auto fill = connect();
    auto other = connect();

    std::atomic<bool> ended = false;
    std::thread worker([&] {
        try {
            auto result = fill->openQuery("SELECT N FROM EMP FOR UPDATE", {});
            result->recordCount();
        } catch (const InterruptedError&) {
        }
        // The result is released here: its cleanup runs while the stop
        // still interrupts.
        ended = true;
    });
    ASSERT_TRUE(dbl::waitUntilBlocked(10000));
    while (!ended) {
        fill->interrupt();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    worker.join();
    fill->clearInterrupt();

    const dbl::Log log = dbl::log();
    EXPECT_EQ(log.breaks, 1);
    EXPECT_EQ(log.misuse, std::vector<std::string>{});
    ASSERT_EQ(log.locked, std::vector<std::string>{}) << "the rollback to the savepoint ran";
    // The other session gets the rows at once, and the stopped session's
    // next statement is not cancelled by a break left over.
    EXPECT_EQ(other->execute("UPDATE EMP SET N = N WHERE N = 7", {}), 1);
    other->rollback();
    EXPECT_EQ(fill->execute("UPDATE EMP SET N = N WHERE N = 7", {}), 1);
    for (const std::string& event : dbl::log().events)
        EXPECT_NE(event.rfind("cancelled:execute:UPDATE", 0), 0u) << event;
}

TEST_F(OciSession, ABreakThatArrivesBetweenCallsEndsTheNextFetchWithoutReachingTheServer) {
    dbl::script("SELECT N FROM T", rows(3000));
    auto connection = connect();
    auto result = connection->openQuery("SELECT N FROM T", {});
    connection->interrupt();
    EXPECT_THROW(result->recordCount(), InterruptedError);
    result.reset();
    connection->clearInterrupt();
    EXPECT_EQ(dbl::log().breaks, 0);
    EXPECT_EQ(connection->openQuery("SELECT N FROM T", {})->recordCount(), 3000);
}

TEST_F(OciSession, EachLockingQueryHasItsOwnSavepoint) {
    Reply first = rows(2);
    first.locks = {"EMP:1"};
    Reply second = rows(2);
    second.locks = {"EMP:2"};
    dbl::script("SELECT N FROM EMP WHERE N = 1 FOR UPDATE", first);
    dbl::script("SELECT N FROM EMP WHERE N = 2 FOR UPDATE", second);
    auto connection = connect();
    auto outer = connection->openQuery("SELECT N FROM EMP WHERE N = 1 FOR UPDATE", {});
    auto inner = connection->openQuery("SELECT N FROM EMP WHERE N = 2 FOR UPDATE", {});
    inner.reset();
    EXPECT_EQ(dbl::log().locked, std::vector<std::string>{"EMP:1"});
    outer.reset();
    EXPECT_EQ(dbl::log().locked, std::vector<std::string>{});
}

TEST_F(OciSession, CleanupOnANetworkThatStopsAnsweringIsBoundedByTheCallTimeout) {
    Reply locking = rows(3);
    locking.locks = {"EMP:1"};
    dbl::script("SELECT N FROM EMP FOR UPDATE", locking);
    auto connection = connect();
    auto result = connection->openQuery("SELECT N FROM EMP FOR UPDATE", {});
    dbl::cutNetwork();
    auto released = std::async(std::launch::async, [&] {
        result.reset();     // the rollback to the savepoint
        connection.reset(); // the rollback and the end of the session
    });
    const bool done = released.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    dbl::restoreNetwork();
    released.get();
    EXPECT_TRUE(done) << "a cleanup call hung";
    const dbl::Log log = dbl::log();
    ASSERT_FALSE(log.callTimeouts.empty());
    EXPECT_EQ(log.callTimeouts.front(), CleanupCallTimeoutMs);
    EXPECT_EQ(log.liveHandles, 0);
}

TEST_F(OciSession, ALostConnectionMarksTheSessionDead) {
    struct Case {
        const char* name;
        std::function<void(EngineConnection&)> lose;
        const char* text;
    } cases[] = {
        {"dropped mid-fetch",
         [](EngineConnection& c) {
             Reply r = rows(3000);
             r.dropAfterRows = 1500;
             dbl::script("SELECT N FROM BIG", r);
             c.openQuery("SELECT N FROM BIG", {})->recordCount();
         },
         "ORA-03113: end-of-file on communication channel"},
        {"dropped while idle",
         [](EngineConnection& c) {
             dbl::dropConnections();
             c.execute("UPDATE T SET N = 1", {});
         },
         "ORA-03114: not connected to ORACLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbl::reset();
        auto connection = connect();
        EXPECT_THROW(c.lose(*connection), DatabaseError);
        EXPECT_EQ(connection->lastErrorText(), c.text);
        EXPECT_TRUE(connection->isDead());
        const size_t events = dbl::log().events.size();
        EXPECT_NO_THROW(connection->rollback()) << "nothing to roll back, nothing to fail";
        EXPECT_THROW(connection->execute("UPDATE T SET N = 1", {}), DatabaseError);
        EXPECT_EQ(dbl::log().events.size(), events) << "no more round trips";
        EXPECT_NE(connection->lastErrorText(), "");
        connection.reset();
        const std::vector<std::string> all = dbl::log().events;
        EXPECT_EQ(
            std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(events), all.end()),
            std::vector<std::string>{"detach"})
            << "its release only closes the connection";
    }
}

TEST_F(OciSession, ACompilationErrorIsAWarningWithTheErrorsAndThePlaceOfTheFirst) {
    const std::string create = "CREATE OR REPLACE PROCEDURE P IS BEGIN XNULL; END;";
    Reply compiled;
    compiled.warning = {24344, "ORA-24344: success with compilation error"};
    dbl::script(create, compiled);
    dbl::userErrors("P", "PROCEDURE",
                    {{1, 22, "PLS-00201: identifier 'XNULL' must be declared"},
                     {1, 22, "PL/SQL: Statement ignored"}});
    Reply plain;
    plain.warning = {24347, "ORA-24347: Warning of a NULL column in an aggregate function"};
    plain.rowCount = 2;
    dbl::script("UPDATE T SET N = (SELECT MAX(N) FROM U)", plain);
    auto connection = connect();

    Reply warned = rows(3);
    warned.warning = {24345, "ORA-24345: A Truncation or null fetch error occurred"};
    dbl::script("SELECT N FROM W", warned);
    connection->openQuery("SELECT N FROM W", {});
    EXPECT_EQ(connection->execute("UPDATE T SET N = 1", {}), 0);
    EXPECT_EQ(connection->takeWarning().text, "") << "an earlier call's warning is not this one's";

    EXPECT_EQ(connection->execute(create, {}), 0);
    const ServerWarning warning = connection->takeWarning();
    EXPECT_TRUE(warning.compilationErrors);
    EXPECT_EQ(warning.text, "ORA-24344: success with compilation error\n"
                            "1/22 PLS-00201: identifier 'XNULL' must be declared\n"
                            "1/22 PL/SQL: Statement ignored");
    // The source begins at "PROCEDURE" (offset 18); position 22 is XNULL.
    EXPECT_EQ(warning.position, 39);
    EXPECT_EQ(create.substr(39, 5), "XNULL");
    EXPECT_EQ(connection->takeWarning().text, "") << "taken once";

    EXPECT_EQ(connection->execute("UPDATE T SET N = (SELECT MAX(N) FROM U)", {}), 2);
    const ServerWarning other = connection->takeWarning();
    EXPECT_FALSE(other.compilationErrors);
    EXPECT_EQ(other.text, "ORA-24347: Warning of a NULL column in an aggregate function");
}

TEST_F(OciSession, ALogonWarningIsKeptForTheCaller) {
    dbl::failLogon({28002, "ORA-28002: the password will expire within 7 days"});
    auto connection = connect();
    EXPECT_EQ(connection->takeWarning().text, "ORA-28002: the password will expire within 7 days");
}

TEST_F(OciSession, AClientWithoutTheJapaneseCharacterSetsSpeaksUtf8) {
    using J = dbl::JapaneseCharset;
    struct Case {
        const char* name;
        J support;
        bool withInfo;
        ub2 charset;
    } cases[] = {
        {"full client", J::Full, false, dbl::Ja16SjisTildeId},
        {"environment created with information", J::Full, true, dbl::Ja16SjisTildeId},
        {"name unknown", J::NameUnknown, false, AL32UTF8_ID},
        {"refused at environment creation", J::RefusedAtCreate, false, AL32UTF8_ID},
        {"refused at attach", J::RefusedAtAttach, false, AL32UTF8_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbl::reset();
        dbl::japaneseCharset(c.support);
        dbl::envCreateWithInfo(c.withInfo);
        Reply r;
        r.columns = {{"NAME", SQLT_CHR, 10}};
        r.rows = {{"\xE9\x88\xB4\xE6\x9C\xA8"}}; // 鈴木 in UTF-8
        dbl::script("SELECT NAME FROM T", r);
        {
            auto connection = connect();
            EXPECT_EQ(dbl::log().charset, c.charset);
            // Converted by the client, or by the engine from AL32UTF8.
            EXPECT_EQ(connection->openQuery("SELECT NAME FROM T", {})->value(0).bytes,
                      "\x97\xE9\x96\xD8");
        }
        EXPECT_EQ(dbl::log().liveHandles, 0);
    }
}

} // namespace
