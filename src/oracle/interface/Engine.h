#pragma once
// What an engine implements: one connection to one database, and the
// result sets it opens. The public interface (Session, Database, ResultSet)
// wraps these objects and serialises every call with the shared call lock,
// so an engine never sees two calls at once on its objects, except
// interrupt(), which arrives from another thread at any time.
//
// Every failing call throws DatabaseError (InterruptedError when a call was
// ended by interrupt()); a failed statement also sets the connection's last
// server error (text and 0-based byte offset into the statement as given).
//
// A connection speaks the client character set it was opened with: the
// statements and bound values it takes, the names, values and error texts it
// gives (Value.h).
#include "DatabaseError.h"
#include "TextEncoding.h"
#include "Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::oracle {

class EngineResult {
public:
    virtual ~EngineResult() = default;

    virtual int fieldCount() const = 0;
    virtual std::string fieldName(int field) const = 0;
    virtual int fieldType(int field) const = 0;

    // True once past the last row (at once for an empty result).
    virtual bool eof() const = 0;
    virtual void moveNext() = 0;
    // Rows of the whole result, whatever row is current; reading goes on
    // from the current row afterwards.
    virtual std::int64_t recordCount() = 0;

    // The current row's field `field`.
    virtual Value value(int field) const = 0;
    // All cells of the current row, one per field, views valid until the
    // next moveNext(). The fast path of the result worker.
    virtual void readRow(std::vector<CellView>& cells) = 0;
};

// What the server said beside a success: a warning, or the compilation
// errors of a stored object created with errors.
struct ServerWarning {
    std::string text; // the client set, several lines possible; empty: none
    // The created object has compilation errors; text lists them and
    // position is the statement offset of the first (-1 when unknown).
    bool compilationErrors = false;
    int position = -1;
};

class EngineConnection {
public:
    virtual ~EngineConnection() = default;

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // A read-only result set of a query; a statement that would write is
    // refused.
    virtual std::unique_ptr<EngineResult> openQuery(std::string_view statement,
                                                    const BoundValues& values) = 0;
    // Runs a statement; the number of rows it changed.
    virtual std::int64_t execute(std::string_view statement, const BoundValues& values) = 0;
    // Checks a query as openQuery() would open it, failing with the same
    // error and offset. By default it opens the query and drops it; an
    // engine that can parse and describe without running it does so.
    virtual void checkQuery(std::string_view statement, const BoundValues& values) {
        openQuery(statement, values);
    }
    // The warning of the last call that succeeded with one (or of the
    // logon), cleared by taking it.
    virtual ServerWarning takeWarning() { return {}; }
    // True when running the statement would do what rollback() cannot undo
    // (on Oracle: DDL, which the server commits before and after, COMMIT,
    // GRANT, TRUNCATE), so a trial run must not send it. Decided without
    // running the statement.
    virtual bool cannotRollBack(std::string_view statement) {
        (void)statement;
        return false;
    }

    virtual std::string lastErrorText() const = 0;
    virtual int lastErrorPos() const = 0;
    virtual void resetError() = 0;

    // Ends a long call running on another thread as soon as the engine
    // allows; that call throws InterruptedError. Any thread, without the
    // call lock; harmless when nothing runs. A stop may call it more than
    // once; an engine for which that is not harmless acts on the first and
    // ignores the rest until clearInterrupt(), which the stop calls once
    // the interrupted work has ended.
    virtual void interrupt() = 0;
    virtual void clearInterrupt() {}

    // True once the connection is known to be gone (lost, killed, or given
    // up by markDead()): every later call fails, and the next command opens
    // a new one. Any thread, without the call lock.
    virtual bool isDead() const { return false; }
    // Gives the connection up, e.g. when a stop could not end its call.
    // Any thread, without the call lock.
    virtual void markDead() {}
};

// Opens a connection: connect string and logon text ("user/password") as
// the settings hold them (CP932), and the client character set the
// connection is to speak. Throws DatabaseError with a clear message.
using EngineOpener = std::function<std::unique_ptr<EngineConnection>(
    const std::string& connectString, const std::string& logon, TextEncoding clientSet)>;

} // namespace tarnwick::oracle
