#pragma once
// A query's result on the SQLite engine.
//
// Rows are stepped from the statement as they are read. RecordCount steps
// the rest of the result once, counting, and keeps every row it passes
// (converted, in KeptRows) so that reading goes on without stepping again;
// the memory of rows read is freed as reading moves on. Every row read
// comes from the one execution of the statement: the query never runs a
// second time, so a change made after the count (a rolled-back trial on
// this connection, another program's commit) never shows. Of the kept
// rows, at most the connection's memory limit (KeptBytesLimit by default)
// stays in memory; the rest goes to a temporary file and is read back
// from there. Before this connection changes the database (or rolls back)
// while the result is still being stepped, the connection has it keep the
// rest of its rows first (keepRest), so neither a change of its own nor its
// rollback reaches rows not yet read.
//
// Cells: NULL -> Null; integers and reals -> Number text as Oracle writes
// it ("42", ".5", "150000000000000000000", NumberFormat.h); text -> the connection's client set
// without trailing blanks,
// or a Date "YYYY-MM-DD HH:MM:SS" in a column of type code 8 when it is ISO date text; blobs ->
// Binary. Type codes: the declared type (OracleTypes.h); without one, the kind of the first row's
// value (a date from SYSDATE/TO_DATE is 8); a blob in the first row makes a column 11 whatever its
// declared type. Thread: one thread at a time, under the call lock.
#include "Engine.h"
#include "KeptRows.h"
#include "RowStore.h"

#include <sqlite3.h>

namespace tarnwick::oracle::sqlite {

class SqliteConnection;

class SqliteResult final : public EngineResult {
public:
    static constexpr size_t KeptBytesLimit = 128u << 20;

    // Takes the prepared, bound statement and steps to its first row;
    // keeps at most keptBytesLimit bytes of counted rows in memory. Throws
    // DatabaseError (the connection's last error set).
    SqliteResult(SqliteConnection& connection, sqlite3_stmt* statement,
                 size_t keptBytesLimit = KeptBytesLimit);
    ~SqliteResult() override;
    SqliteResult(const SqliteResult&) = delete;
    SqliteResult& operator=(const SqliteResult&) = delete;

    int fieldCount() const override { return fields_; }
    std::string fieldName(int field) const override;
    int fieldType(int field) const override;
    bool eof() const override { return eof_ && failure_.empty(); }
    void moveNext() override;
    std::int64_t recordCount() override;
    Value value(int field) const override;
    void readRow(std::vector<CellView>& cells) override;

    // Steps the rest of the result into the kept rows now, as RecordCount
    // does; a failure is kept and thrown by every later call but eof().
    void keepRest() noexcept;
    // The connection object is going (SQLite's connection stays until the
    // statement is finalized): tell it nothing more.
    void connectionGone() { live_ = false; }

private:
    void stepLive();
    // Resets the statement, which ends its read of the database.
    void endStatement();
    void throwIfFailed() const;
    [[noreturn]] void fail(int rc);
    // Writes the field's cell to `out`: out.room(bound) gives room for at
    // most `bound` bytes, out.endCell(kind, length) takes them.
    template <class Out> void appendCell(Out& out, int field) const;
    void convertLiveRow();
    void checkField(int field) const;

    SqliteConnection& connection_;
    // The set text cells are written in (the connection's).
    const TextEncoding clientSet_;
    const bool shiftJis_;
    sqlite3_stmt* statement_;
    int fields_;
    std::vector<std::string> names_;
    std::vector<int> types_;
    bool eof_ = false;
    std::int64_t position_ = 0; // index of the current row
    std::int64_t total_ = -1;   // rows of the whole result, once known

    // The current row while it is read from the statement, converted on
    // demand.
    RowStore liveRow_;
    bool liveRowReady_ = false;

    // The rows from the one RecordCount reached on, read (and freed) as the
    // current row moves on.
    mutable KeptRows kept_;
    mutable std::vector<CellView> keptCells_;
    bool fromKept_ = false;
    // On the connection's list of results still being stepped.
    bool live_ = false;
    // Why keepRest() failed.
    std::string failure_;
};

} // namespace tarnwick::oracle::sqlite
