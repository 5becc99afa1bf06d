#pragma once
// The embedded SQLite engine behind the database interface: an Oracle
// server where the program relies on one (DUAL, NVL, DECODE, SYSDATE,
// TO_CHAR/TO_DATE, the data dictionary views, a statement history).
#include "Engine.h"

namespace tarnwick::oracle::sqlite {

// connectString: one that isSqliteConnectString() (EngineChoice.h) gives to
// this engine, which is not tested again here: "sqlite:PATH" (created when
// missing) or any other path (must exist); relative paths from the working
// directory; CP932 bytes like every setting. A file the user may not write
// is opened read-only: queries work, writes fail with SQLite's "attempt to
// write a readonly database". logon: "user/password"; the user is the text
// before the first "/" (all of it without one), upper-cased; the password
// is ignored. Throws DatabaseError with one clear message for a missing
// file, a directory, a file that is not a database, or a database another
// program keeps locked for longer than BusyTimeoutMs (SqliteConnection.h). clientSet: the set of
// the statements and results (SqliteConnection.h).
std::unique_ptr<EngineConnection> open(const std::string& connectString, const std::string& logon,
                                       TextEncoding clientSet = TextEncoding::shiftJis());

} // namespace tarnwick::oracle::sqlite
