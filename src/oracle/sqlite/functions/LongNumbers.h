#pragma once
// Numbers with more significant digits than a double keeps (a quotient such
// as 1/3 has 40 in Oracle) travel through SQLite as the double nearest to
// them: SQLite compares, sorts, groups and passes them on correctly, and
// the exact text is kept here, keyed by the double, for the engine's
// functions and for the rows a query returns.
//
// - remember() keeps `text` (the exact value's text) for the double
//   `nearest` to it, owned by connection `db`, and gives the double that
//   stands for the value from now on: the nearest one, or, where that is
//   also the double of a number of 15 digits or fewer, the next one on the
//   value's side (which sorts the same against every number). It refuses
//   (nullopt) a double that stands for another exact value already: the two
//   could not be told apart. Text is kept for the magnitude, so that
//   SQLite's own negation and ABS() keep their exact value.
// - At most MaxPerConnection values (some 60 bytes each with the maps'
//   own) are kept for one connection: remember() refuses more, and full()
//   says so.
// - find() gives the exact text a double stands for, if any.
// - releaseIfIdle() forgets what `db` kept once no statement of it is in
//   the middle of its rows; the connection calls it before each statement
//   it prepares. release() forgets all of it (the connection closes).
// - shownAs() gives the exact text of a kept value whose double SQLite
//   writes as the 15-digit text that reads as `value` (the value went into
//   a text column), if any.
// Thread: any; the entries are shared by the process behind one mutex.
#include <optional>
#include <sqlite3.h>
#include <string>

namespace tarnwick::oracle::sqlite {

class LongNumbers {
public:
    static std::optional<double> remember(sqlite3* db, double nearest, const std::string& text);
    static constexpr size_t MaxPerConnection = 2'000'000;
    static bool full(sqlite3* db);
    static std::optional<std::string> find(double value);
    static void releaseIfIdle(sqlite3* db);
    static void release(sqlite3* db);
    static std::optional<std::string> shownAs(double value);
    // Entries kept by every connection (for tests and benchmarks).
    static size_t size();
};

} // namespace tarnwick::oracle::sqlite
