#pragma once
// The Oracle functions and operators everyday SQL uses, as SQLite functions
// on one connection, each giving Oracle's result or an error (never a
// different value):
// - NVL, NVL2, DECODE;
// - dates (DateFunctions.cpp): SYSDATE, TO_DATE, ADD_MONTHS, MONTHS_BETWEEN,
//   LAST_DAY, NEXT_DAY, ora_extract (EXTRACT);
// - numbers (NumberFunctions.cpp): ora_add, ora_sub, ora_mul, ora_div (the
//   + - * / operators, StatementText.h), ROUND and TRUNC of numbers and dates, MOD,
//   TO_NUMBER, TO_CHAR (date and number format models), GREATEST, LEAST,
//   SQRT, POWER (EXP, LN, LOG and the trigonometric functions refused);
// - SUM and AVG (Aggregates.cpp), exact, also as window functions;
// - text (TextFunctions.cpp): SUBSTR, LENGTH, LENGTHB, REPLACE, TRIM,
//   LTRIM, RTRIM, ora_trim (TRIM ... FROM), LPAD, RPAD, INITCAP, TRANSLATE,
//   CONCAT, ora_concat (||), INSTR, ora_user (USER).
// SQLite's own functions of the same names are replaced on this connection.
//
// Dates are ISO text (storedText() in DateMath.h); every function that
// returns a date gives it the subtype DateSubtype (DateSubtype.h), by which a result column
// without a declared type is still reported as a date (SQLite keeps the
// subtype only up to the query's own select list, not through a subquery).
// A zero-length text result is NULL.
// Thread: the connection's.
#include <sqlite3.h>
#include <string>

namespace tarnwick::oracle::sqlite {

// user: UTF-8, upper case; must outlive the connection. Throws DatabaseError
// when a function cannot be registered.
void registerOracleFunctions(sqlite3* db, const std::string* user);

void registerDateFunctions(sqlite3* db);
void registerNumberFunctions(sqlite3* db);
void registerAggregates(sqlite3* db);
void registerTextFunctions(sqlite3* db, const std::string* user);

} // namespace tarnwick::oracle::sqlite
