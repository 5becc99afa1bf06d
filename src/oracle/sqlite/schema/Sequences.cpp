/*
 * Runs Oracle sequences on one SQLite connection, keeping their definitions and positions in
 * main.TARNWICK_SEQUENCES, which the first CREATE SEQUENCE makes. `run` handles CREATE, ALTER and
 * DROP inside a savepoint and then rebuilds the TEMP views USER_SEQUENCES and ALL_SEQUENCES. The
 * caller calls `startStatement` before each statement, which checks the sequences named and resets
 * the per-row state. During the statement, the SQL functions ora_nextval and ora_currval take
 * numbers through `draw`, a compare-and-set update. Numbers drawn in a transaction are recorded in
 * `taken_`. The commit hook forgets them, and after a rollback `restoreAfterRollback` writes them
 * back, so a rolled-back number is never handed out again.
 */
#include "Sequences.h"

#include "Cp932Utf8.h"
#include "DatabaseError.h"
#include "RefusedStatement.h"

#include <limits>

namespace tarnwick::oracle::sqlite {
namespace {

constexpr const char* Table = "main.TARNWICK_SEQUENCES";
constexpr const char* Columns =
    "SEQUENCE_NAME, START_WITH, INCREMENT_BY, MIN_VALUE, MAX_VALUE, CYCLE_FLAG, ORDER_FLAG, "
    "CACHE_SIZE, LAST_VALUE, LAST_NUMBER";

// The compare-and-set write of a sequence's last number.
const std::string UpdateSql = std::string("UPDATE ") + Table +
                              " SET LAST_VALUE = ?, LAST_NUMBER = ? WHERE SEQUENCE_NAME = ? AND "
                              "LAST_VALUE IS ?";

// Exact power of ten in SequenceNumber, so 10^28 is built without floating point.
SequenceNumber power10(int n) {
    SequenceNumber p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Oracle's NOMAXVALUE and NOMINVALUE.
SequenceNumber defaultMax(bool ascending) {
    // Ascending: 28 nines. Descending: -1.
    return ascending ? power10(28) - 1 : -1;
}
SequenceNumber defaultMin(bool ascending) {
    return ascending ? 1 : -(power10(27) - 1);
}

// A prepared statement of the store, finalized at its end.
class Query {
public:
    // Prepare errors throw SequenceStoreError with the connection's message.
    Query(sqlite3* db, const std::string& sql) : db_(db) {
        if (int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); rc != SQLITE_OK)
            fail(rc);
    }
    // A statement kept by its owner: reset, not finalized, at the end.
    Query(sqlite3* db, sqlite3_stmt* kept) : db_(db), stmt_(kept), kept_(true) {}
    // A kept statement is reset and its bindings cleared, so its owner can reuse it without old
    // values leaking into the next run.
    ~Query() {
        if (kept_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        } else {
            sqlite3_finalize(stmt_);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int k, const std::string& text) {
        sqlite3_bind_text(stmt_, k, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Whole numbers as SQLite integers where they fit, else as their text.
    Query& bind(int k, SequenceNumber n) {
        // Values outside int64 are stored as decimal text, and `number` parses them back.
        if (n >= std::numeric_limits<std::int64_t>::min() &&
            n <= std::numeric_limits<std::int64_t>::max())
            sqlite3_bind_int64(stmt_, k, static_cast<std::int64_t>(n));
        else
            bind(k, sequenceNumberText(n));
        return *this;
    }
    Query& bind(int k, const std::optional<SequenceNumber>& n) {
        if (n)
            return bind(k, *n);
        sqlite3_bind_null(stmt_, k);
        return *this;
    }
    // True while there is a row.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(rc);
        return false;
    }
    std::optional<SequenceNumber> number(int column) const {
        switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            return sqlite3_column_int64(stmt_, column);
        // Any stored type other than NULL or INTEGER is read as text and must parse as a whole
        // number, or the store is reported as corrupt.
        default: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
            auto n = parseSequenceNumber(text ? text : "");
            if (!n)
                throw SequenceStoreError(SQLITE_CORRUPT,
                                         "順序の表 TARNWICK_SEQUENCES に整数でない値があります。");
            return n;
        }
        }
    }
    std::string text(int column) const {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? text : "";
    }

private:
    [[noreturn]] void fail(int rc) const { throw SequenceStoreError(rc, sqlite3_errmsg(db_)); }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
};

// The error text comes from sqlite3_exec's message when there is one, else from the result code.
// The message buffer is freed before the throw.
void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message); rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw SequenceStoreError(rc, text);
    }
}

std::string sequenceDoesNotExist() {
    return "順序が存在しません（ORA-02289: sequence does not exist）。";
}

} // namespace

// `this` is the user data of both functions and both hooks, so the object must outlive the
// connection's use of them. The hooks replace any commit or rollback hook set earlier on this
// connection.
Sequences::Sequences(sqlite3* db, const std::string* user) : db_(db), user_(user) {
    int rc = sqlite3_create_function_v2(db, "ora_nextval", 2, SQLITE_UTF8, this, nextValue, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "ora_currval", 1, SQLITE_UTF8, this, currentValue,
                                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DatabaseError(cp932::toCp932("順序の関数を登録できません。"));
    sqlite3_commit_hook(db, onCommit, this);
    sqlite3_rollback_hook(db, onRollback, this);
    try {
        installViews();
    } catch (const SequenceStoreError& e) {
        throw DatabaseError(cp932::toCp932("順序のデータディクショナリを準備できません（" +
                                           std::string(e.what()) + "）。"));
    }
}

// The name is matched without case, in main only.
bool Sequences::hasTable() {
    Query q(db_, "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND "
                 "name = 'TARNWICK_SEQUENCES' COLLATE NOCASE");
    return q.step();
}

void Sequences::installViews() {
    // Without the table, the views read an empty subquery with the same column names. They then
    // exist and return no rows until `run` creates the table and rebuilds them.
    std::string from = hasTable() ? std::string("FROM ") + Table
                                  : "FROM (SELECT NULL AS SEQUENCE_NAME, NULL AS MIN_VALUE, "
                                    "NULL AS MAX_VALUE, NULL AS INCREMENT_BY, NULL AS CYCLE_FLAG, "
                                    "NULL AS ORDER_FLAG, NULL AS CACHE_SIZE, NULL AS LAST_NUMBER "
                                    "WHERE 0)";
    std::string columns = "SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, "
                          "ORDER_FLAG, CACHE_SIZE, LAST_NUMBER";
    // The views are dropped and recreated each time, so they pick up the real table once it
    // exists.
    exec(db_, "DROP VIEW IF EXISTS temp.USER_SEQUENCES; DROP VIEW IF EXISTS temp.ALL_SEQUENCES;"
              "CREATE TEMP VIEW USER_SEQUENCES(" +
                  columns + ") AS SELECT " + columns + " " + from +
                  ";"
                  "CREATE TEMP VIEW ALL_SEQUENCES(SEQUENCE_OWNER, " +
                  columns + ") AS SELECT tarnwick_user(), " + columns + " " + from + ";");
}

Sequences::~Sequences() {
    sqlite3_finalize(loadStatement_);
    sqlite3_finalize(updateStatement_);
}

// Prepares once into `slot` and returns the cached statement afterwards. The error text is saved
// before `hasTable`, whose own query replaces it. A failure while the table is missing gives
// nullptr instead of an error.
sqlite3_stmt* Sequences::kept(sqlite3_stmt*& slot, const std::string& sql) {
    if (slot)
        return slot;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &slot, nullptr);
    if (rc == SQLITE_OK)
        return slot;
    std::string message = sqlite3_errmsg(db_);
    if (!hasTable())
        return nullptr;
    throw SequenceStoreError(rc, message);
}

std::optional<Sequences::Definition> Sequences::load(const std::string& name) {
    sqlite3_stmt* statement = kept(loadStatement_, std::string("SELECT ") + Columns + " FROM " +
                                                       Table + " WHERE SEQUENCE_NAME = ?");
    if (!statement)
        return std::nullopt; // no sequence made in this file yet
    Query q(db_, statement);
    q.bind(1, name);
    if (!q.step())
        return std::nullopt;
    Definition d;
    // NULL columns get defaults: START WITH 1, INCREMENT 1, bounds by direction, CACHE 0. Column 9
    // (LAST_NUMBER) is not read.
    d.start = q.number(1).value_or(1);
    d.increment = q.number(2).value_or(1);
    d.minValue = q.number(3).value_or(defaultMin(d.increment > 0));
    d.maxValue = q.number(4).value_or(defaultMax(d.increment > 0));
    d.cycle = q.text(5) == "Y";
    d.order = q.text(6) == "Y";
    d.cache = q.number(7).value_or(0);
    d.last = q.number(8);
    return d;
}

SequenceNumber Sequences::draw(const std::string& name) {
    // Compare and set: the row is written only if it still holds the last
    // number read, so a number another connection took in between is read
    // again rather than given twice.
    for (;;) {
        auto d = load(name);
        if (!d)
            throw SequenceStoreError(SQLITE_ERROR, sequenceDoesNotExist());
        bool ascending = d->increment > 0;
        // The first draw gives START WITH, and each later one gives last + increment.
        SequenceNumber next = d->last ? *d->last + d->increment : d->start;
        if (ascending ? next > d->maxValue : next < d->minValue) {
            if (!d->cycle)
                throw SequenceStoreError(
                    SQLITE_ERROR,
                    ascending
                        ? "順序 " + name + ".NEXTVAL が MAXVALUE を超えるため、値を生成できません" +
                              "（ORA-08004: sequence " + name +
                              ".NEXTVAL exceeds MAXVALUE and cannot be instantiated）。"
                        : "順序 " + name + ".NEXTVAL が MINVALUE を下回るため、値を生成できません" +
                              "（ORA-08004: sequence " + name +
                              ".NEXTVAL goes below MINVALUE and cannot be instantiated）。");
            // A cycling sequence wraps to the opposite bound: MIN 1, MAX 3, INCREMENT 1 with last
            // 3 gives 4, which is over 3, so 1.
            next = ascending ? d->minValue : d->maxValue;
        }
        Query q(db_, kept(updateStatement_, UpdateSql));
        // The fourth parameter is compared with IS, so a NULL last value (nothing drawn yet) also
        // matches. LAST_NUMBER is stored as next + increment.
        q.bind(1, next).bind(2, next + d->increment).bind(3, name).bind(4, d->last);
        q.step();
        // Zero changes means the row moved on since `load`, so the loop reads it again. If the row
        // was deleted meanwhile, `load` fails and the loop throws.
        if (sqlite3_changes64(db_) == 1) {
            ++draws_;
            // The first draw of a name in a transaction records the value before it. Later draws
            // only advance `last`, so `before` stays what a rollback will restore.
            auto [taken, first] = taken_.try_emplace(name, Taken{d->last, next, d->increment});
            if (!first)
                taken->second.last = next;
            return next;
        }
    }
}

// Returning 0 lets the commit go ahead. Committed numbers need no restoring.
int Sequences::onCommit(void* self) {
    static_cast<Sequences*>(self)->taken_.clear();
    return 0;
}

// The hook only sets a flag. `restoreAfterRollback` makes the writes later, once the rollback has
// finished.
void Sequences::onRollback(void* self) {
    auto& sequences = *static_cast<Sequences*>(self);
    sequences.rolledBack_ = !sequences.taken_.empty();
}

void Sequences::restoreAfterRollback() {
    // Only runs after a recorded rollback and with no transaction open.
    if (!rolledBack_ || !sqlite3_get_autocommit(db_))
        return;
    rolledBack_ = false;
    std::unordered_map<std::string, Taken> taken;
    // Each write below commits on its own and fires `onCommit`, which clears `taken_`. Moving the
    // map out first keeps that clear from touching the map being walked.
    taken.swap(taken_); // the writes below commit
    for (const auto& [name, t] : taken) {
        try {
            Query q(db_, kept(updateStatement_, UpdateSql));
            q.bind(1, t.last).bind(2, t.last + t.increment).bind(3, name).bind(4, t.before);
            // Each row is set back to the last number drawn, but only if it still holds the value
            // from before the transaction. If another connection has moved it since, nothing
            // changes. Errors are ignored per sequence.
            q.step();
        } catch (const SequenceStoreError&) {
        }
    }
}

void Sequences::nextValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto& self = *static_cast<Sequences*>(sqlite3_user_data(ctx));
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string name = text ? text : "";
    int k = sqlite3_value_int(argv[1]);
    // The second argument is the reference's index in the statement. It selects one bit of a
    // 64-bit mask, and indices above 63 share bit 63.
    std::uint64_t bit = std::uint64_t{1} << (k < 0 ? 0 : k > 63 ? 63 : k);
    SessionState& s = self.session_[name];
    try {
        // The first reference of a row, or one seen again (the next row),
        // takes a new number; the row's other references share it.
        if (!s.current || s.rowReferences == 0 || (s.rowReferences & bit)) {
            // Example: with references 0 and 1 in VALUES, row one draws at 0 (mask 1) and shares
            // at 1 (mask 3). Row two sees bit 0 again and draws.
            s.current = self.draw(name);
            s.rowReferences = bit;
        } else {
            s.rowReferences |= bit;
        }
    } catch (const SequenceStoreError& e) {
        sqlite3_result_error(ctx, e.what(), -1);
        sqlite3_result_error_code(ctx, e.rc());
        return;
    }
    // Results outside int64 are returned as text, matching how `bind` stores them.
    SequenceNumber n = *s.current;
    if (n >= std::numeric_limits<std::int64_t>::min() &&
        n <= std::numeric_limits<std::int64_t>::max())
        sqlite3_result_int64(ctx, static_cast<std::int64_t>(n));
    else
        sqlite3_result_text(ctx, sequenceNumberText(n).c_str(), -1, SQLITE_TRANSIENT);
}

void Sequences::currentValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto& self = *static_cast<Sequences*>(sqlite3_user_data(ctx));
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string name = text ? text : "";
    // CURRVAL only gives a number that this object drew. One created by another connection or
    // dropped by `run` is undefined.
    auto found = self.session_.find(name);
    if (found == self.session_.end() || !found->second.current) {
        std::string message = "順序 " + name +
                              ".CURRVAL はこのセッションではまだ定義されていません（ORA-08002: "
                              "sequence " +
                              name + ".CURRVAL is not yet defined in this session）。";
        sqlite3_result_error(ctx, message.c_str(), -1);
        return;
    }
    SequenceNumber n = *found->second.current;
    if (n >= std::numeric_limits<std::int64_t>::min() &&
        n <= std::numeric_limits<std::int64_t>::max())
        sqlite3_result_int64(ctx, static_cast<std::int64_t>(n));
    else
        sqlite3_result_text(ctx, sequenceNumberText(n).c_str(), -1, SQLITE_TRANSIENT);
}

// Each use needs either no owner or the logged-on user's name, and an existing row. Otherwise the
// statement is refused at the use's offset.
void Sequences::startStatement(const std::vector<SequenceUse>& uses) {
    for (const SequenceUse& use : uses)
        if ((!use.owner.empty() && use.owner != *user_) || !load(use.name))
            throw RefusedStatement(sequenceDoesNotExist(), use.offset);
    // A zero mask makes the first reference of the statement draw a new number, even if a previous
    // statement used the same sequence.
    for (auto& [name, state] : session_)
        state.rowReferences = 0;
}

void Sequences::run(const SequenceStatement& st) {
    auto refuse = [&](const std::string& message) -> void {
        throw RefusedStatement(message, st.nameOffset);
    };
    // Another owner is refused before anything is written. CREATE reports an unknown user, and the
    // other kinds report an unknown sequence.
    if (!st.owner.empty() && st.owner != *user_) {
        if (st.kind == SequenceStatement::Kind::Create)
            refuse("ユーザー " + st.owner + " は存在しません（ORA-01918: user '" + st.owner +
                   "' does not exist）。");
        refuse(sequenceDoesNotExist());
    }
    // Refusals throw inside this savepoint too. The catch below undoes the table creation and the
    // insert or delete together.
    exec(db_, "SAVEPOINT tarnwick_sequence");
    try {
        std::optional<Definition> old = load(st.name);
        if (st.kind == SequenceStatement::Kind::Drop) {
            if (!old)
                refuse(sequenceDoesNotExist());
            Query q(db_, std::string("DELETE FROM ") + Table + " WHERE SEQUENCE_NAME = ?");
            q.bind(1, st.name).step();
            // Drop also forgets the session's current value, so a later CURRVAL fails.
            session_.erase(st.name);
        } else {
            if (st.kind == SequenceStatement::Kind::Create) {
                // A new name must not clash, without case, with an existing sequence or a main
                // table, view, index or trigger.
                Query other(db_, "SELECT 1 FROM main.sqlite_schema WHERE name = ? COLLATE NOCASE "
                                 "AND type IN ('table', 'view', 'index', 'trigger')");
                other.bind(1, st.name);
                if (old || other.step())
                    refuse("順序の 名前は既存のオブジェクトが使用しています（ORA-00955: name is "
                           "already used by an existing object）。");
            } else if (!old) {
                refuse(sequenceDoesNotExist());
            }
            const SequenceOptions& o = st.options;
            Definition d = old.value_or(Definition{});
            // ALTER keeps each old setting that is not named. Bounds return to the direction's
            // default only when given, when NOMINVALUE or NOMAXVALUE is used, or on CREATE.
            d.increment = o.increment.value_or(old ? old->increment : 1);
            bool ascending = d.increment > 0;
            if (!old || o.minValue || o.noMinValue)
                d.minValue = o.minValue.value_or(defaultMin(ascending));
            if (!old || o.maxValue || o.noMaxValue)
                d.maxValue = o.maxValue.value_or(defaultMax(ascending));
            // START WITH is only set on CREATE, defaulting to MINVALUE when ascending and MAXVALUE
            // when descending.
            if (!old)
                d.start = o.start.value_or(ascending ? d.minValue : d.maxValue);
            d.cycle = o.cycle.value_or(old && old->cycle);
            d.order = o.order.value_or(old && old->order);
            d.cache = o.cache.value_or(old ? old->cache : 20);
            // `step` is the increment's size: -2 gives 2. With MIN 1, MAX 3 and INCREMENT 2, span
            // 2 equals step 2, so the check below refuses it.
            SequenceNumber span = d.maxValue - d.minValue;
            SequenceNumber step = ascending ? d.increment : -d.increment;
            if (d.increment == 0)
                refuse("順序の INCREMENT には 0 以外の整数を指定してください（ORA-04002: INCREMENT "
                       "must be a non-zero integer）。");
            if (d.minValue >= d.maxValue)
                refuse("順序の MINVALUE は MAXVALUE より小さくしてください（ORA-04004: MINVALUE "
                       "must be less than MAXVALUE）。");
            if (step >= span)
                refuse("順序の INCREMENT は MAXVALUE と MINVALUE "
                       "の差より小さくしてください（ORA-04005: INCREMENT must be less than "
                       "MAXVALUE minus MINVALUE）。");
            if (!old && d.start < d.minValue)
                refuse("順序の START WITH は MINVALUE より小さくできません（ORA-04006: START WITH "
                       "cannot be less than MINVALUE）。");
            if (!old && d.start > d.maxValue)
                refuse("順序の START WITH は MAXVALUE より大きくできません（ORA-04008: START WITH "
                       "cannot be more than MAXVALUE）。");
            // Before its first number a sequence stands one step before
            // START WITH, as Oracle's does.
            SequenceNumber current =
                old ? old->last.value_or(old->start - old->increment) : SequenceNumber{0};
            // For ALTER, the current value is the last drawn or START WITH minus INCREMENT: START
            // 10, INCREMENT 1 and never drawn gives 9.
            if (old && d.minValue > current)
                refuse("順序の MINVALUE を現在の値より大きくはできません（ORA-04007: MINVALUE "
                       "cannot be made to exceed the current value）。");
            if (old && d.maxValue < current)
                refuse("順序の MAXVALUE を現在の値より小さくはできません（ORA-04009: MAXVALUE "
                       "cannot be made to be less than the current value）。");
            // The test is equality with the default, so an explicit bound equal to it is also
            // refused for CYCLE.
            if (d.cycle && ascending && d.maxValue == defaultMax(true))
                refuse("順序の CYCLE する昇順の順序には MAXVALUE を指定してください（ORA-04015: "
                       "ascending sequences that CYCLE must specify MAXVALUE）。");
            if (d.cycle && !ascending && d.minValue == defaultMin(false))
                refuse("順序の CYCLE する降順の順序には MINVALUE を指定してください（ORA-04014: "
                       "descending sequences that CYCLE must specify MINVALUE）。");
            // (span + step - 1) / step is span / step rounded up. MIN 1, MAX 10, INCREMENT 1 gives
            // 9, so CACHE 10 is refused and 9 allowed.
            if (d.cycle && d.cache > 0 && d.cache > (span + step - 1) / step)
                refuse("順序の CACHE に指定する数は1周期の個数以下にしてください（ORA-04013: "
                       "number to CACHE must be less than one cycle）。");
            if (!hasTable())
                exec(db_, std::string("CREATE TABLE ") + Table +
                              "(SEQUENCE_NAME TEXT PRIMARY KEY, START_WITH, INCREMENT_BY, "
                              "MIN_VALUE, MAX_VALUE, CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE, "
                              "LAST_VALUE, LAST_NUMBER)");
            // The whole row is rewritten. ALTER keeps LAST_VALUE, so its position survives.
            // LAST_NUMBER uses the new increment.
            Query q(db_, std::string("INSERT OR REPLACE INTO ") + Table + "(" + Columns +
                             ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            q.bind(1, st.name)
                .bind(2, d.start)
                .bind(3, d.increment)
                .bind(4, d.minValue)
                .bind(5, d.maxValue)
                .bind(6, std::string(d.cycle ? "Y" : "N"))
                .bind(7, std::string(d.order ? "Y" : "N"))
                .bind(8, d.cache)
                .bind(9, d.last)
                .bind(10, d.last ? *d.last + d.increment : d.start)
                .step();
        }
        exec(db_, "RELEASE tarnwick_sequence");
    } catch (...) {
        // Errors from this cleanup are ignored so that the original exception is the one rethrown.
        sqlite3_exec(db_, "ROLLBACK TO tarnwick_sequence; RELEASE tarnwick_sequence", nullptr,
                     nullptr, nullptr);
        throw;
    }
    // Runs after the release, so views made after the first CREATE read the new table.
    installViews();
}

} // namespace tarnwick::oracle::sqlite
