/*
 * Installs NVL, NVL2 and DECODE on a connection, then runs the date, number, aggregate and text
 * registrations on the same connection. One call therefore sets up every function, and only the
 * text functions receive the user name.
 */
#include "OracleFunctions.h"

#include "FunctionSupport.h"

#include <cstring>

namespace tarnwick::oracle::sqlite {
namespace {

void nvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Only the storage type is checked, so any non-NULL first argument is returned, even a
    // zero-length text.
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
}

void nvl2(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[1] : argv[2]);
}

// Oracle's DECODE: NULL matches NULL; numbers compare as numbers.
bool sameValue(sqlite3_value* a, sqlite3_value* b) {
    int ta = sqlite3_value_type(a);
    int tb = sqlite3_value_type(b);
    // NULL matches only NULL. An integer and a float compare as doubles, so 1 matches 1.0, and a
    // blob matches only a blob with the same bytes.
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb;
    bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
    bool nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na && nb) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    if (ta == SQLITE_BLOB || tb == SQLITE_BLOB) {
        int n = sqlite3_value_bytes(a);
        return ta == tb && n == sqlite3_value_bytes(b) &&
               (n == 0 || std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b),
                                      static_cast<size_t>(n)) == 0);
    }
    return rawText(a) == rawText(b);
}

void decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 3) {
        sqlite3_result_error(ctx, "DECODE の引数が足りません。", -1);
        return;
    }
    // The arguments after the first are search and result pairs, and the first match wins. With an
    // even count the last one is the default: DECODE(x, 1, 'a', 2, 'b', 'z') gives 'z' on no
    // match, and with five arguments NULL.
    for (int k = 1; k + 1 < argc; k += 2) {
        if (sameValue(argv[0], argv[k])) {
            sqlite3_result_value(ctx, argv[k + 1]);
            return;
        }
    }
    if (argc % 2 == 0)
        sqlite3_result_value(ctx, argv[argc - 1]);
    else
        sqlite3_result_null(ctx);
}

} // namespace

void registerOracleFunctions(sqlite3* db, const std::string* user) {
    static constexpr FunctionDef functions[] = {
        {"NVL", 2, true, nvl},
        {"NVL2", 3, true, nvl2},
        {"DECODE", -1, true, decode},
    };
    registerFunctions(db, functions);
    registerDateFunctions(db);
    registerNumberFunctions(db);
    registerAggregates(db);
    registerTextFunctions(db, user);
}

} // namespace tarnwick::oracle::sqlite
