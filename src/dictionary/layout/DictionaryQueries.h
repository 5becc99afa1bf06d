#pragma once
// The dictionary queries of the table layout and SQL history windows, as
// statement text plus bound values. Names from outside (a table name, a
// user name) travel only as bound values, never inside the text. The texts
// are plain SQL that an Oracle server and the SQLite engine both accept:
// ANSI joins, ||, CASE, COALESCE, MAX with GROUP BY; binds :1, :2, ... in
// the order they appear, so binding by name and by position agree.
//
// Results, fields addressed by place (open them read-only):
// - tableListQuery(): TNAME of every entry of TAB, by name.
// - columnQuery(table, owner): one row per column of `table` in COLS, by
//   column position, with the six fields of ColumnRow (TableLayout.h):
//   table name, column name, UNIQUEKEY (the greatest UNIQUENESS among the
//   indexes of `owner`'s table `table` that hold the column, so UNIQUE wins
//   over NONUNIQUE; " " for none), NULLFLG ("NOT NULL" or "NULL"), DATATYPE
//   (type name and, in parentheses, precision if any, else the stored
//   length; never the scale), COLUMN_ID. No field is null on either engine.
//   An owner matching no index (the empty name) gives no index kind.
// - userListQuery(): USERNAME of every entry of ALL_USERS, by name.
// - statementListQuery(user): MIX_TEXT (first load time, " -> ", text) and
//   SQL_TEXT of every statement in SYS.V_$SQLAREA parsed by `user` (the
//   USER_ID of ALL_USERS by that name), newest first load time first
//   (compared as text, 'YYYY-MM-DD/HH24:MI:SS').
// Thread: pure functions, any thread.
#include "Value.h"

#include <string>
#include <string_view>

namespace tarnwick::dictionary {

struct Query {
    std::string text;
    oracle::BoundValues values;
};

// The logon user's name from the logon text "USER/PASSWORD": the part
// before the first "/" (empty when there is none), ASCII letters in upper
// case; the bytes of double-byte CP932 characters are left alone.
std::string logonUserName(std::string_view userPassword);

Query tableListQuery();
Query columnQuery(std::string_view tableName, std::string_view ownerName);
Query userListQuery();
Query statementListQuery(std::string_view userName);

} // namespace tarnwick::dictionary
