#pragma once
// The data dictionary an Oracle user reads, installed on one connection in
// its TEMP schema and in an in-memory schema attached as SYS, so nothing is
// ever written into the user's database file:
//
//   DUAL            (DUMMY)                    one row, 'X'
//   TAB             (TNAME, TABTYPE, CLUSTERID)
//   COLS            (TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH,
//                    DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID)
//   ALL_INDEXES     (OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, UNIQUENESS)
//   ALL_IND_COLUMNS (INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME,
//                    COLUMN_NAME, COLUMN_POSITION)
//   ALL_USERS       (USERNAME, USER_ID, CREATED)
//   SYS.V_$SQLAREA  (SQL_TEXT, FIRST_LOAD_TIME, PARSING_USER_ID, EXECUTIONS)
//
// TAB, COLS and the index views are views over sqlite_schema and the
// table-valued pragmas, so they follow every CREATE and DROP at once. The
// tables and views of the main database belong to the logged-on user; an
// INTEGER PRIMARY KEY (SQLite's rowid, which has no index of its own) shows
// as a unique index named SYS_PK_<table>. ALL_USERS and V_$SQLAREA are
// read-only virtual tables over the SqlArea record.
// Thread: the connection's.
#include "SqlArea.h"

#include <sqlite3.h>
#include <string>

namespace tarnwick::oracle::sqlite {

// The logged-on user and the statement record the views read.
struct DictionarySession {
    std::string user; // UTF-8, upper case
    SqlArea* area = nullptr;
};

// `session` must outlive the connection. Throws DatabaseError.
void installDictionary(sqlite3* db, DictionarySession* session);

} // namespace tarnwick::oracle::sqlite
