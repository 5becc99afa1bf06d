#pragma once
// What the statement history's two files (SqlArea.cpp: opening, faults,
// notices; SqlAreaMerge.cpp: writing and merging) share about the record's
// SQLite database: a prepared statement finalized at the end of its scope,
// and how a result code reads. Used by the history room only.
// Thread: the caller's; a Statement belongs to one connection.
#include <cstdint>
#include <sqlite3.h>
#include <string_view>

namespace tarnwick::oracle::sqlite::history {

// A prepared statement on one connection, finalized at the end of scope.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    int rc;
    Statement(sqlite3* db, const char* sql) {
        rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void text(int k, std::string_view value) {
        sqlite3_bind_text64(stmt, k, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    void number(int k, std::int64_t value) { sqlite3_bind_int64(stmt, k, value); }
    // SQLITE_DONE or SQLITE_ROW on success.
    int step() { return rc == SQLITE_OK ? sqlite3_step(stmt) : rc; }
};

// Whether `rc` says the call succeeded (SQLITE_OK, or a step's DONE or ROW).
inline bool ok(int rc) {
    return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// Whether `rc` says the file is damaged (corrupt, or not a database).
inline bool isDamage(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

} // namespace tarnwick::oracle::sqlite::history
