#pragma once
// The statement text as SQLite receives it, and the way back from SQLite's
// byte offsets to the caller's CP932 offsets.
//
// toSqliteText() converts to UTF-8 and rewrites, token by token (SqlLexer.h:
// literals, comments, quoted names and Japanese names are never looked
// into), what SQLite would read differently from Oracle:
// - arithmetic: "a + b", "a - b", "a * b", "a / b" and "a || b" become
//   calls of ora_add, ora_sub, ora_mul, ora_div and ora_concat
//   (OracleFunctions.h), in Oracle's precedence (* and / before + - ||,
//   left to right), so dates add days, a date minus a date gives days, 7/2
//   is 3.5, NULL || 'a' is 'a' and + - * are exact or refused
//   (ExactNumber.h);
// - a number literal the engine cannot hold exactly (more than 15
//   significant digits, unless a whole number within 64 bits) is refused;
// - '' (and N'') is NULL; N'x' is 'x';
// - DATE '2024-01-31' and TIMESTAMP '2024-01-31 10:00:00' become dates
//   (fractions of a second dropped); a malformed one is refused;
// - SYSDATE, SYSTIMESTAMP, CURRENT_DATE, CURRENT_TIMESTAMP and
//   LOCALTIMESTAMP become SYSDATE() (local time, to the second); USER becomes
//   ora_user();
// - ROWNUM: "ROWNUM <= n", "ROWNUM < n" or "ROWNUM = n" ANDed into a WHERE
//   clause becomes a LIMIT of that query, ROWNUM in a select list
//   ROW_NUMBER() OVER (); both number rows before the query's own ORDER BY,
//   as Oracle does. Other forms, and a ROWNUM condition in a query that
//   sorts, groups, aggregates or uses a set operator, are refused;
// - MINUS is EXCEPT; in ORDER BY each key without NULLS FIRST/LAST gets
//   NULLS LAST, or NULLS FIRST after DESC;
// - in CREATE TABLE, CHAR(n) gets COLLATE RTRIM, so that a padded value
//   equals the same text without the blanks, as CHAR compares in Oracle;
// - TRIM([LEADING|TRAILING|BOTH] [c] FROM s) and EXTRACT(field FROM d)
//   become ora_trim and ora_extract calls; CAST(e AS text type) becomes
//   TO_CHAR(e) (with a length, checked and for CHAR padded by ora_fit_text), CAST(e AS number type)
//   TO_NUMBER(e) (rounded to the type's scale), CAST to other types is refused (SQLite's CAST
//   writes .5 as "0.5" and reads a date as its year).
// - [owner.]name.NEXTVAL becomes ora_nextval('NAME', k), k counting the
//   NEXTVAL references of that sequence in the statement from 0, and
//   [owner.]name.CURRVAL ora_currval('NAME') (Sequences.h); each is listed
//   in sequenceUses. In a WHERE, GROUP BY, HAVING, ORDER BY or ON clause of
//   its own query level, and in a CREATE statement, a reference is refused
//   with ORA-02287;
// - CREATE, ALTER and DROP SEQUENCE are read into sequenceStatement
//   (SequenceStatement.h) and are not SQLite's to run.
// Constructs the engine cannot give Oracle's result for are refused with
// RefusedStatement, naming the construct in Japanese, at the offset of its
// first token: "(+)", CONNECT BY / START WITH / PRIOR, INTERVAL literals.
// Limit: which "+" and "-" take dates is decided when the statement runs,
// by the values (text that reads as an ISO date is a date).
//
// callerOffset() maps an offset in the text SQLite got back to the caller's
// CP932 text: inside copied text exactly, inside rewritten text to the first
// byte of the construct it came from.
// Pure functions; any thread.
#include "RefusedStatement.h"
#include "SqliteText.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::oracle::sqlite {

// Throws RefusedStatement.
SqliteText toSqliteText(std::string_view cp932);
// The same for the caller's text already in UTF-8 (it becomes callerUtf8).
SqliteText toSqliteTextFromUtf8(std::string callerUtf8);

// The CP932 offset in `cp932` of the byte at `utf8Offset` of text.utf8.
int callerOffset(std::string_view cp932, const SqliteText& text, size_t utf8Offset);
// The offset in text.callerUtf8 of the byte at `utf8Offset` of text.utf8.
size_t callerUtf8Offset(const SqliteText& text, size_t utf8Offset);

// Whether the statement's first word is CREATE, ALTER or DROP.
bool changesSchema(std::string_view sql);

// The offset of the first byte from `from` on that is neither blank nor part
// of a comment, or npos.
size_t skipBlanksAndComments(std::string_view sql, size_t from);

// The offset of the first name equal to `name` in ASCII case, outside
// literals and comments (a quoted name at its opening quote); npos when
// there is none. For a qualified name "A.B" the last part is sought.
size_t findName(std::string_view sql, std::string_view name);

} // namespace tarnwick::oracle::sqlite
