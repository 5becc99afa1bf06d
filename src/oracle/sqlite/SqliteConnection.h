#pragma once
// One open SQLite database behind the database interface.
//
// Statements arrive in the client set (CP932 unless the connection was
// opened with another; UTF-8 goes to SQLite as it is, the others through
// UTF-8) and are rewritten into what SQLite must run to give Oracle's result
// (StatementText.h), or refused there with the construct's position; Oracle's functions, LIKE
// telling case apart and the column rules of ColumnRules.h are set up on the connection. A bound
// value of zero length is NULL. Each call runs exactly one statement (blanks, comments and one
// final ";" may follow it; anything else is an error placed where that text starts). Values are
// bound by position: the statement's :n takes the n-th value. A failed statement sets the last
// error: SQLite's message in Japanese with its own words after it (in the
// client set; japaneseMessage) and the 0-based byte offset of the fault in
// the statement as given (SQLite's offset; for "no such
// table/column/function: X" the first whole name X in the statement; the
// end of the text for incomplete input; else 0).
//
// Transactions: begin/commit/rollback are BEGIN/COMMIT/ROLLBACK; outside
// one each statement commits at once. commit and rollback without an open
// transaction do nothing (a statement such as COMMIT may have ended it).
//
// A result set read row by row (not counted) keeps its statement running
// between calls. Before execute() or rollback() the connection has every
// such result keep the rest of its rows (see SqliteResult), so what it
// still shows is the state the query started from.
//
// CREATE, ALTER and DROP SEQUENCE and the sequences' NEXTVAL and CURRVAL
// are the engine's own (Sequences.h).
//
// Every statement run is recorded in the SqlArea (SYS.V_$SQLAREA).
//
// interrupt() is sqlite3_interrupt(): it ends every statement of the
// connection running at that moment, a result set that is being read row by
// row included (its next row fails with InterruptedError); one sent while
// nothing runs has no effect, so a caller stopping a worker also keeps its
// own stop flag. Result sets that have counted their rows hold no running
// statement while they are read. A statement waiting for another program's
// lock on the database (up to BusyTimeoutMs) gives up as soon as interrupt()
// arrives during the wait, and fails with InterruptedError as well.
// Thread: one thread at a time under the call lock, except interrupt(),
// which any thread may call at any time.
#include "Dictionary.h"
#include "Engine.h"
#include "SqlArea.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace tarnwick::oracle::sqlite {

// How long a statement waits for another program's lock on the database
// before it fails with "database is locked".
constexpr int BusyTimeoutMs = 3000;

class SqliteResult;
class Sequences;
struct SqliteText;

class SqliteConnection final : public EngineConnection {
public:
    // Takes the open handle. user: CP932, upper case. Throws DatabaseError.
    SqliteConnection(sqlite3* db, const std::string& user, std::unique_ptr<SqlArea> area,
                     TextEncoding clientSet = TextEncoding::shiftJis());
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void begin() override;
    void commit() override;
    void rollback() override;
    std::unique_ptr<EngineResult> openQuery(std::string_view statement,
                                            const BoundValues& values) override;
    std::int64_t execute(std::string_view statement, const BoundValues& values) override;
    std::string lastErrorText() const override { return errorText_; }
    int lastErrorPos() const override { return errorPos_; }
    void resetError() override;
    void interrupt() override;
    // The set statements, values and messages are in.
    const TextEncoding& clientSet() const { return clientSet_; }

    // Memory a result set may keep for the rows RecordCount passes; the
    // rest go to a temporary file (SqliteResult::KeptBytesLimit unless
    // changed; tests lower it).
    void setResultMemoryLimit(size_t bytes) { resultMemoryLimit_ = bytes; }

    // For result sets: one whose statement is still being stepped, and one
    // whose statement has ended (at its end, counted, failed or gone).
    void startedLive(SqliteResult* result);
    void endedLive(SqliteResult* result);

    // For result sets: records SQLite's current error (code rc) at position
    // 0 and throws it (InterruptedError for an interrupt).
    [[noreturn]] void raise(int rc);

private:
    // SQLite's busy handler: true (wait again) while the lock's wait is
    // shorter than BusyTimeoutMs and no interrupt() came since it began.
    static int busyWait(void* connection, int count);
    // The statement as SQLite gets it (StatementText.h), its sequences
    // checked; raises a refusal.
    SqliteText rewrite(std::string_view statement);
    // Whether the statement takes numbers from a sequence (NEXTVAL).
    static bool takesNumbers(const SqliteText& text);
    void runSequenceStatement(std::string_view statement, const SqliteText& text);
    sqlite3_stmt* prepare(std::string_view statement, const SqliteText& text,
                          const BoundValues& values);
    [[noreturn]] void raise(int rc, const std::string& utf8Message, int position);
    void run(const char* sql);
    // Has every result still being stepped keep the rest of its rows.
    void finishLiveResults();

    sqlite3* db_;
    TextEncoding clientSet_;
    DictionarySession dictionary_;
    std::unique_ptr<SqlArea> area_;
    std::unique_ptr<Sequences> sequences_;
    std::string errorText_;
    int errorPos_ = 0;
    size_t resultMemoryLimit_;
    std::vector<SqliteResult*> liveResults_;
    // interrupt() calls so far (any thread); the count and the time when
    // the current wait for a lock began; whether a wait ended for one.
    std::atomic<std::uint64_t> interrupts_{0};
    std::uint64_t waitInterrupts_ = 0;
    std::chrono::steady_clock::time_point waitStart_;
    bool waitInterrupted_ = false;
};

} // namespace tarnwick::oracle::sqlite
