#include "SqliteConnection.h"

#include "ColumnRules.h"
#include "Cp932Utf8.h"
#include "LongNumbers.h"
#include "OracleFunctions.h"
#include "Sequences.h"
#include "SqliteMessages.h"
#include "SqliteResult.h"
#include "StatementText.h"
#include "TextEncodingUtf8.h"

#include <algorithm>
#include <climits>
#include <set>
#include <thread>
#include <utility>

namespace tarnwick::oracle::sqlite {
namespace {

// The name in "no such table: X" and its kin, or empty.
std::string_view missingName(std::string_view message) {
    for (std::string_view prefix : {"no such table: ", "no such column: ", "no such function: "})
        if (message.starts_with(prefix))
            return message.substr(prefix.size());
    return {};
}

// 1-based n of a parameter named ":n", or 0.
size_t parameterNumber(const char* name) {
    if (!name || name[0] != ':' || name[1] == '\0')
        return 0;
    size_t n = 0;
    for (const char* p = name + 1; *p; ++p) {
        if (*p < '0' || *p > '9' || n > 100000)
            return 0;
        n = n * 10 + static_cast<size_t>(*p - '0');
    }
    return n;
}

struct Finalizer {
    sqlite3_stmt* statement;
    ~Finalizer() { sqlite3_finalize(statement); }
};

// A statement that changes the schema runs inside the savepoint
// tarnwick_schema, so that what it made can be undone when the engine
// refuses it afterwards.
struct SchemaChange {
    sqlite3* db = nullptr; // null: not a schema statement, or ended
    bool outer = false;    // the savepoint is the transaction
    // SQLite's result of the release: outermost, it is the commit, and when
    // that fails the transaction is rolled back (and `words` kept).
    int end(bool undo, std::string* words = nullptr) {
        if (!db)
            return SQLITE_OK;
        if (undo)
            sqlite3_exec(db, "ROLLBACK TO tarnwick_schema", nullptr, nullptr, nullptr);
        // Fails harmlessly too when SQLite rolled the whole transaction back.
        int rc = sqlite3_exec(db, "RELEASE tarnwick_schema", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && outer && !sqlite3_get_autocommit(db)) {
            if (words)
                *words = sqlite3_errmsg(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            rc = SQLITE_OK;
        }
        db = nullptr;
        return rc;
    }
    ~SchemaChange() { end(false); }
};

} // namespace

SqliteConnection::SqliteConnection(sqlite3* db, const std::string& user,
                                   std::unique_ptr<SqlArea> area, TextEncoding clientSet)
    : db_(db), clientSet_(clientSet), area_(std::move(area)),
      resultMemoryLimit_(SqliteResult::KeptBytesLimit) {
    try {
        dictionary_.user = cp932::toUtf8(user);
        dictionary_.area = area_.get();
        // In place of the plain timeout the engine opened the file with.
        sqlite3_busy_handler(db_, &SqliteConnection::busyWait, this);
        registerOracleFunctions(db_, &dictionary_.user);
        registerColumnRuleFunctions(db_);
        // LIKE tells case apart, as Oracle's does.
        sqlite3_exec(db_, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
        if (installColumnRules(db_) != SQLITE_OK)
            raise(SQLITE_ERROR);
        installDictionary(db_, &dictionary_);
        sequences_ = std::make_unique<Sequences>(db_, &dictionary_.user);
        area_->logOn(dictionary_.user);
    } catch (...) {
        sqlite3_close_v2(db_);
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    for (SqliteResult* result : liveResults_)
        result->connectionGone();
    // Result sets are gone (each keeps its connection alive); close before
    // the dictionary context and the record the virtual tables read.
    LongNumbers::release(db_);
    sqlite3_close_v2(db_);
}

int SqliteConnection::busyWait(void* connection, int count) {
    auto& self = *static_cast<SqliteConnection*>(connection);
    auto now = std::chrono::steady_clock::now();
    std::uint64_t interrupts = self.interrupts_.load(std::memory_order_acquire);
    if (count == 0) {
        self.waitStart_ = now;
        self.waitInterrupts_ = interrupts;
        self.waitInterrupted_ = false;
    } else if (interrupts != self.waitInterrupts_) {
        self.waitInterrupted_ = true;
        return 0;
    }
    if (now - self.waitStart_ >= std::chrono::milliseconds(BusyTimeoutMs))
        return 0;
    // Short steps: an interrupt is seen within one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void SqliteConnection::raise(int rc, const std::string& utf8Message, int position) {
    errorText_ = fromUtf8(clientSet_, japaneseMessage(utf8Message));
    errorPos_ = position;
    bool waitInterrupted = std::exchange(waitInterrupted_, false);
    if (rc == SQLITE_INTERRUPT || ((rc & 0xff) == SQLITE_BUSY && waitInterrupted))
        throw InterruptedError(errorText_, clientSet_);
    throw DatabaseError(errorText_, clientSet_);
}

void SqliteConnection::raise(int rc) {
    std::string message = sqlite3_errmsg(db_);
    // SQLite's words alone would blame a read-only file.
    if (sqlite3_extended_errcode(db_) == SQLITE_READONLY_DBMOVED)
        message = "データベースファイルが開いている間に削除または移動されたため、書き込めません（" +
                  message + "）。";
    raise(rc, message, 0);
}

void SqliteConnection::resetError() {
    errorText_.clear();
    errorPos_ = 0;
}

void SqliteConnection::interrupt() {
    interrupts_.fetch_add(1, std::memory_order_release);
    sqlite3_interrupt(db_);
}

void SqliteConnection::run(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
}

void SqliteConnection::startedLive(SqliteResult* result) {
    liveResults_.push_back(result);
}

void SqliteConnection::endedLive(SqliteResult* result) {
    std::erase(liveResults_, result);
}

void SqliteConnection::finishLiveResults() {
    std::vector<SqliteResult*> live;
    live.swap(liveResults_);
    for (SqliteResult* result : live)
        result->keepRest();
}

void SqliteConnection::begin() {
    run("BEGIN");
}

void SqliteConnection::commit() {
    if (!sqlite3_get_autocommit(db_))
        run("COMMIT");
}

void SqliteConnection::rollback() {
    finishLiveResults();
    if (!sqlite3_get_autocommit(db_))
        run("ROLLBACK");
    sequences_->restoreAfterRollback();
}

bool SqliteConnection::takesNumbers(const SqliteText& text) {
    for (const SequenceUse& use : text.sequenceUses)
        if (use.next)
            return true;
    return false;
}

SqliteText SqliteConnection::rewrite(std::string_view statement) {
    sequences_->restoreAfterRollback();
    SqliteText text;
    try {
        text = toSqliteTextFromUtf8(toUtf8(clientSet_, statement));
        if (!text.sequenceUses.empty())
            sequences_->startStatement(text.sequenceUses);
    } catch (const RefusedStatement& refused) {
        raise(SQLITE_ERROR, refused.what(),
              static_cast<int>(offsetFromUtf8(clientSet_, statement, refused.offset())));
    } catch (const SequenceStoreError& failure) {
        raise(failure.rc(), failure.what(), 0);
    }
    return text;
}

void SqliteConnection::runSequenceStatement(std::string_view statement, const SqliteText& text) {
    try {
        sequences_->run(*text.sequenceStatement);
    } catch (const RefusedStatement& refused) {
        raise(SQLITE_ERROR, refused.what(),
              static_cast<int>(offsetFromUtf8(clientSet_, statement, refused.offset())));
    } catch (const SequenceStoreError& failure) {
        raise(failure.rc(), failure.what(), 0);
    }
    area_->record(text.callerUtf8);
}

sqlite3_stmt* SqliteConnection::prepare(std::string_view statement, const SqliteText& text,
                                        const BoundValues& values) {
    const std::string& sql = text.utf8;
    auto at = [&](size_t utf8Offset) {
        return static_cast<int>(
            offsetFromUtf8(clientSet_, statement, callerUtf8Offset(text, utf8Offset)));
    };
    if (size_t nul = sql.find('\0'); nul != std::string::npos)
        raise(SQLITE_ERROR, "ＳＱＬ文の中にNULバイトがあります。", at(nul));
    if (sql.size() >= INT_MAX)
        raise(SQLITE_TOOBIG, "ＳＱＬ文が長すぎます。", 0);

    // Long numbers of statements that have ended are not needed any more.
    LongNumbers::releaseIfIdle(db_);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db_);
        int offset = sqlite3_error_offset(db_);
        int position = 0;
        if (offset >= 0 && static_cast<size_t>(offset) <= sql.size()) {
            position = at(static_cast<size_t>(offset));
        } else if (std::string_view name = missingName(message); !name.empty()) {
            if (size_t found = findName(sql, name); found != std::string::npos)
                position = at(found);
        } else if (message == "incomplete input") {
            position = static_cast<int>(statement.size());
        }
        raise(rc, message, position);
    }
    if (!stmt)
        raise(SQLITE_ERROR, "ＳＱＬ文がありません（注釈と空白だけです）。", 0);
    Finalizer guard{stmt};

    size_t rest = skipBlanksAndComments(sql, static_cast<size_t>(tail - sql.data()));
    if (rest != std::string::npos)
        raise(SQLITE_ERROR,
              "一度に実行できるＳＱＬ文は一つだけです。最初の文の後ろに続きがあります。", at(rest));

    int parameters = sqlite3_bind_parameter_count(stmt);
    for (int k = 1; k <= parameters; ++k) {
        const char* name = sqlite3_bind_parameter_name(stmt, k);
        size_t n = parameterNumber(name);
        if (n == 0 || n > values.size()) {
            std::string shown = name ? name : "?";
            raise(SQLITE_RANGE,
                  n == 0 ? "バインド変数 " + shown + " は :1, :2, ... の形ではありません。"
                         : "バインド変数 " + shown + " に値が渡されていません。",
                  0);
        }
        // A zero-length value is NULL, as in Oracle.
        if (values[n - 1].empty()) {
            sqlite3_bind_null(stmt, k);
            continue;
        }
        std::string value = toUtf8(clientSet_, values[n - 1]);
        sqlite3_bind_text(stmt, k, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }

    area_->record(text.callerUtf8);
    guard.statement = nullptr;
    return stmt;
}

std::unique_ptr<EngineResult> SqliteConnection::openQuery(std::string_view statement,
                                                          const BoundValues& values) {
    SqliteText text = rewrite(statement);
    if (text.sequenceStatement)
        raise(SQLITE_READONLY, "問合せではありません。列を返さない文です。", 0);
    if (takesNumbers(text) && sqlite3_get_autocommit(db_)) {
        // NEXTVAL writes while the query reads: the write lock is taken
        // first (waiting for other programs as any write does), and every
        // row is read before it is given back.
        run("BEGIN IMMEDIATE");
        try {
            auto result = std::make_unique<SqliteResult>(*this, prepare(statement, text, values),
                                                         resultMemoryLimit_);
            result->keepRest();
            run("COMMIT");
            return result;
        } catch (...) {
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    sqlite3_stmt* stmt = prepare(statement, text, values);
    if (!sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0) {
        bool writes = !sqlite3_stmt_readonly(stmt);
        sqlite3_finalize(stmt);
        raise(SQLITE_READONLY,
              writes ? "読み取り専用の問合せでは、データベースを変更する文は実行できません。"
                     : "問合せではありません。列を返さない文です。",
              0);
    }
    return std::make_unique<SqliteResult>(*this, stmt, resultMemoryLimit_);
}

std::int64_t SqliteConnection::execute(std::string_view statement, const BoundValues& values) {
    finishLiveResults();
    SqliteText text = rewrite(statement);
    if (text.sequenceStatement) {
        runSequenceStatement(statement, text);
        return 0;
    }
    Finalizer stmt{prepare(statement, text, values)};
    // A column named ROWID would hide the row's rowid from SQL (and from
    // the column rules); Oracle refuses the name, and so does the engine.
    const bool schema = changesSchema(statement);
    std::set<std::string> reservedBefore;
    SchemaChange change;
    if (schema) {
        reservedBefore = reservedColumns(db_);
        change.outer = sqlite3_get_autocommit(db_);
        run("SAVEPOINT tarnwick_schema");
        change.db = db_;
    }
    sqlite3_int64 before = sqlite3_total_changes64(db_);
    std::uint64_t draws = sequences_->draws();
    // NEXTVAL's write waits for other programs' locks only when the write
    // lock is taken before the statement starts reading.
    bool ownTransaction = takesNumbers(text) && sqlite3_get_autocommit(db_);
    if (ownTransaction)
        run("BEGIN IMMEDIATE");
    for (;;) {
        int rc = sqlite3_step(stmt.statement);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            if (ownTransaction) {
                std::string message = sqlite3_errmsg(db_);
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                raise(rc, message, 0);
            }
            raise(rc);
        }
    }
    if (ownTransaction)
        run("COMMIT");
    LongNumbers::releaseIfIdle(db_);
    if (schema) {
        std::set<std::string> reserved = reservedColumns(db_);
        const bool added = std::ranges::any_of(
            reserved, [&](const std::string& column) { return !reservedBefore.contains(column); });
        std::string words;
        if (int rc = change.end(added, &words); rc != SQLITE_OK)
            raise(rc, words, 0);
        if (added) {
            const size_t name = findName(text.callerUtf8, "ROWID");
            const size_t at =
                name == std::string::npos ? 0 : offsetFromUtf8(clientSet_, statement, name);
            raise(SQLITE_ERROR,
                  "列の名前に ROWID は使えません。ROWID は行の位置を表す予約語です（ORA-00904: "
                  "\"ROWID\": invalid identifier）。",
                  static_cast<int>(at));
        }
        // A table made or changed gets its column rules (or loses them).
        if (int rc = installColumnRules(db_); rc != SQLITE_OK)
            raise(rc);
    }
    // sqlite3_changes() keeps the count of the last INSERT, UPDATE or DELETE
    // (without the rows the column rules' triggers touch); any other
    // statement changed no rows. The numbers sequences handed out are
    // written by statements of their own, each one change.
    auto own = static_cast<sqlite3_int64>(sequences_->draws() - draws);
    return sqlite3_total_changes64(db_) - before != own ? sqlite3_changes64(db_) : 0;
}

} // namespace tarnwick::oracle::sqlite
