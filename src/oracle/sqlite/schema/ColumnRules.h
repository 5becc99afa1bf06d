#pragma once
// Oracle's column rules that SQLite does not keep, applied on one connection
// by TEMP triggers after every INSERT and UPDATE on the main database's
// tables (nothing is written into the user's file):
// - NUMBER(p,s) (NUMERIC, DECIMAL): the value is rounded to s places; more
//   than p - s integer digits, or text that is not a number, is an error;
//   NUMBER without precision refuses text that is not a number;
// - CHAR(n), VARCHAR2(n) (and their N and VARCHAR kin): a value longer than
//   n bytes of CP932 is an error; a CHAR column the engine created (it has
//   the RTRIM collation, StatementText.h) is padded with blanks to n bytes;
// - DATE: ISO text is written in the engine's form (storedText(), DateMath.h);
//   other text or a number is an error.
// - a number more exact than a double (LongNumbers.h) is rounded exactly by
//   a NUMBER(p,s) column's rule; any other column refuses it, since SQLite
//   would keep its double or its 15-digit text (NUMBER without a scale in
//   ora_fit_number, every other column by a check that runs only while the
//   connection holds such numbers).
// The triggers find the row by its rowid under a name of it that no column
// hides (rowid, oid or _rowid_); tables WITHOUT ROWID, and those whose
// columns hide all three (made by another program), are left alone.
// installColumnRules() (re)creates the
// triggers of every table; the connection calls it when it opens and after
// each CREATE, ALTER and DROP. The trigger functions (ora_fit_*) are
// registered here too.
// Thread: the connection's.
#include <set>
#include <sqlite3.h>
#include <string>

namespace tarnwick::oracle::sqlite {

// Throws DatabaseError when a function cannot be registered.
void registerColumnRuleFunctions(sqlite3* db);

// Returns SQLite's result code; on failure the connection's error is set.
int installColumnRules(sqlite3* db);

// "table.column" for each column of the main database's tables named ROWID
// (any case), a name Oracle reserves; the connection refuses a statement
// that adds one (a table another program made may have one already).
std::set<std::string> reservedColumns(sqlite3* db);

} // namespace tarnwick::oracle::sqlite
