#pragma once
// Oracle's sequences on one connection.
//
// Where they live: a table of the engine's own in the user's database file,
// main.TARNWICK_SEQUENCES (one row a sequence: its name, START WITH,
// INCREMENT BY, MINVALUE, MAXVALUE, CYCLE, CACHE, ORDER and the last number
// handed out, NULL before the first), made by the first CREATE SEQUENCE.
// So a sequence lasts with the file and every connection to the file shares
// it. The dictionary's TAB, COLS and index views leave the table out;
// USER_SEQUENCES and ALL_SEQUENCES (TEMP views, made at logon and after
// each sequence statement) show its rows as Oracle's views do.
//
// NEXTVAL (the SQL function ora_nextval(name, k), StatementText.h) takes
// the next number in a write of its own: it reads the row and writes the
// new last number only where the row still holds the number it read, and
// reads again when another connection came first; so two connections or
// programs never get the same number. The write is part of the statement's
// transaction; when that transaction is rolled back, restoreAfterRollback()
// writes the last numbers taken again (where no other connection took a
// number meanwhile), so numbers are not given twice, as in Oracle.
// Every number is written at once: CACHE is kept for the dictionary only.
// One statement row evaluates each NEXTVAL reference once; references
// k = 0, 1, ... of the same sequence in one statement give one number a row
// (a reference evaluated a second time starts the next row).
// CURRVAL (ora_currval(name)) is the number this connection's last NEXTVAL
// of that sequence gave; before any, ORA-08002. Past MAXVALUE (below
// MINVALUE when descending) a NOCYCLE sequence fails with ORA-08004, a
// CYCLE sequence starts again at MINVALUE (MAXVALUE).
// Messages are Japanese with Oracle's own words after them.
// Thread: the connection's.
#include "SequenceStatement.h"

#include <cstdint>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick::oracle::sqlite {

// SQLite's own failure while a sequence is read or written.
class SequenceStoreError : public std::runtime_error {
public:
    SequenceStoreError(int rc, const std::string& message) : std::runtime_error(message), rc_(rc) {}
    int rc() const { return rc_; }

private:
    int rc_;
};

class Sequences {
public:
    // user: UTF-8, upper case; both must outlive this object. Registers the
    // functions and makes the dictionary views. Throws DatabaseError.
    Sequences(sqlite3* db, const std::string* user);
    ~Sequences();
    Sequences(const Sequences&) = delete;
    Sequences& operator=(const Sequences&) = delete;

    // Carries out a CREATE, ALTER or DROP SEQUENCE. Throws RefusedStatement
    // (offset: the name's) for Oracle's errors, SequenceStoreError for
    // SQLite's.
    void run(const SequenceStatement& statement);

    // Before a statement that uses sequences runs: each must exist and
    // belong to the user (ORA-02289 at its offset, RefusedStatement;
    // SequenceStoreError), and
    // the statement's rows start afresh.
    void startStatement(const std::vector<SequenceUse>& uses);

    // After a ROLLBACK of a transaction that took numbers: writes the last
    // number of each sequence again, unless another connection has taken
    // one since. Does nothing otherwise; the connection calls it after its
    // rollback and before each statement. Errors are ignored (the numbers
    // are then given again).
    void restoreAfterRollback();

    // Numbers handed out so far: their writes count among SQLite's changes.
    std::uint64_t draws() const { return draws_; }

    // Makes USER_SEQUENCES and ALL_SEQUENCES over the table, or empty ones
    // while the file has none. Throws DatabaseError.
    void installViews();

private:
    struct Definition {
        SequenceNumber start = 1, increment = 1, minValue = 1, maxValue = 0;
        bool cycle = false, order = false;
        SequenceNumber cache = 20;
        std::optional<SequenceNumber> last;
    };
    struct SessionState {
        std::optional<SequenceNumber> current;
        std::uint64_t rowReferences = 0; // bit k: reference k has the current number
    };

    // The last number a sequence's row held before the transaction took
    // one, and the last number taken in it.
    struct Taken {
        std::optional<SequenceNumber> before;
        SequenceNumber last = 0;
        SequenceNumber increment = 1;
    };
    static int onCommit(void* self);
    static void onRollback(void* self);

    static void nextValue(sqlite3_context* ctx, int argc, sqlite3_value** argv);
    static void currentValue(sqlite3_context* ctx, int argc, sqlite3_value** argv);

    bool hasTable();
    // The statement in `slot`, prepared on first use; null while the file
    // has no table of sequences. Throws SequenceStoreError.
    sqlite3_stmt* kept(sqlite3_stmt*& slot, const std::string& sql);
    std::optional<Definition> load(const std::string& name);
    SequenceNumber draw(const std::string& name);

    sqlite3* db_;
    const std::string* user_;
    std::unordered_map<std::string, SessionState> session_;
    sqlite3_stmt* loadStatement_ = nullptr;
    sqlite3_stmt* updateStatement_ = nullptr;
    std::uint64_t draws_ = 0;
    std::unordered_map<std::string, Taken> taken_; // in the open transaction
    bool rolledBack_ = false;
};

} // namespace tarnwick::oracle::sqlite
