#include "Dictionary.h"

#include "Cp932Utf8.h"
#include "DatabaseError.h"
#include "OracleTypes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnwick::oracle::sqlite {
namespace {

// ---- read-only virtual tables over the SqlArea record ----
//
// A cursor runs one query on the record's own connection and hands its rows
// on as they come, so nothing of the record is held in memory. Equality on
// up to two key columns narrows the query (idxNum bit k: key k is given);
// an ORDER BY on the one sort column alone is done by the record's index
// (bit 2: ascending, bit 3: descending), so the statement sorts nothing.

struct StoreKey {
    // An index into the columns declared in `schema`.
    int column;          // column of the virtual table
    const char* test;    // condition on the record's table
    // A named parameter such as ":user", bound through sqlite3_bind_parameter_index.
    const char* param;   // the parameter of `test` the value binds to
    // When set, this parameter is bound to SqlArea::textHash of the same value, next to `param`.
    const char* hashed;  // one taking SqlArea::textHash of the value, or null
    // Multiplied into the row estimate when this key is used.
    double rowsFraction; // of the rows that the condition keeps
};

struct StoreModule {
    const char* schema;
    // Without WHERE or ORDER BY; storeFilter appends those.
    const char* select; // the columns, in the virtual table's order, and FROM
    StoreKey keys[2];
    // One ORDER BY term on this column is left to the record's query.
    int sortColumn;       // of the virtual table
    const char* sortedBy; // that column in the record's table
    double scanRows;
    // Null in the static templates; set on each connection's copy.
    DictionarySession* context;
};

struct StoreTable {
    sqlite3_vtab base{};
    StoreModule* module = nullptr;
};

struct StoreCursor {
    sqlite3_vtab_cursor base{};
    sqlite3_stmt* stmt = nullptr;
    bool eof = true;
    sqlite3_int64 row = 0;
};

// Serves as both xCreate and xConnect. The table only points at the module, which the connection's
// module destructor frees.
int storeConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* module = static_cast<StoreModule*>(aux);
    int rc = sqlite3_declare_vtab(db, module->schema);
    if (rc != SQLITE_OK)
        return rc;
    auto* table = new StoreTable;
    table->module = module;
    *out = &table->base;
    return SQLITE_OK;
}

// Key 0 takes argv index 1 when given, and key 1 takes the next index. storeFilter reads argv in
// the same key order.
int storeBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    const StoreModule& module = *reinterpret_cast<StoreTable*>(vtab)->module;
    int used = 0;
    int argument = 0;
    double rows = module.scanRows;
    for (int k = 0; k < 2; ++k) {
        for (int c = 0; c < info->nConstraint; ++c) {
            const auto& constraint = info->aConstraint[c];
            if (!constraint.usable || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ ||
                constraint.iColumn != module.keys[k].column || (used & (1 << k)))
                continue;
            used |= 1 << k;
            info->aConstraintUsage[c].argvIndex = ++argument;
            // For SqlArea with both keys given, rows = 1e4 × 0.01 × 0.0001 = 0.01. That is
            // reported as 1 row at cost 0.1.
            rows *= module.keys[k].rowsFraction;
        }
    }
    // An ORDER BY of more than one term, or on another column, is left to SQLite's own sort.
    if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == module.sortColumn) {
        used |= info->aOrderBy[0].desc ? 8 : 4;
        info->orderByConsumed = 1;
    }
    info->idxNum = used;
    info->estimatedRows = static_cast<sqlite3_int64>(rows < 1 ? 1 : rows);
    info->estimatedCost = rows * 10;
    return SQLITE_OK;
}

int storeDisconnect(sqlite3_vtab* vtab) {
    delete reinterpret_cast<StoreTable*>(vtab);
    return SQLITE_OK;
}

// The cursor holds no statement until storeFilter prepares one.
int storeOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = &(new StoreCursor)->base;
    return SQLITE_OK;
}

int storeClose(sqlite3_vtab_cursor* cursor) {
    auto* c = reinterpret_cast<StoreCursor*>(cursor);
    sqlite3_finalize(c->stmt);
    delete c;
    return SQLITE_OK;
}

// A failure of the record's query, as the error of the user's statement.
int storeFailure(sqlite3_vtab_cursor* cursor, sqlite3* store, int rc) {
    sqlite3_vtab* vtab = cursor->pVtab;
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("SQL実行履歴を読めません (%s)",
                                    store ? sqlite3_errmsg(store) : sqlite3_errstr(rc));
    // The mask takes the primary code out of an extended one. On corruption the statement is
    // dropped and the record is marked damaged.
    if ((rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB) {
        auto* c = reinterpret_cast<StoreCursor*>(cursor);
        sqlite3_finalize(c->stmt);
        c->stmt = nullptr;
        reinterpret_cast<StoreTable*>(vtab)->module->context->area->damaged();
    }
    // SQLITE_OK cannot signal a failure, so it becomes SQLITE_ERROR.
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

int storeStep(sqlite3_vtab_cursor* cursor) {
    auto* c = reinterpret_cast<StoreCursor*>(cursor);
    int rc = sqlite3_step(c->stmt);
    // Any result but a row ends the rows, so an error also leaves the cursor at its end.
    c->eof = rc != SQLITE_ROW;
    // Rowids count 1, 2, … from each filter; they are positions, not ids of the record.
    ++c->row;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return SQLITE_OK;
    return storeFailure(cursor, sqlite3_db_handle(c->stmt), rc);
}

int storeFilter(sqlite3_vtab_cursor* cursor, int idxNum, const char*, int argc,
                sqlite3_value** argv) {
    auto* c = reinterpret_cast<StoreCursor*>(cursor);
    const StoreModule& module = *reinterpret_cast<StoreTable*>(cursor->pVtab)->module;
    // SQLite may filter the same cursor again, so the last query is finalized first.
    sqlite3_finalize(c->stmt);
    c->stmt = nullptr;
    c->eof = true;
    c->row = 0;
    sqlite3* store = module.context->area->reader();
    // Returning OK with eof set gives an empty table.
    if (!store)
        return SQLITE_OK; // no record: no rows
    std::string sql = module.select;
    sqlite3_value* values[2] = {nullptr, nullptr};
    int argument = 0;
    for (int k = 0; k < 2; ++k) {
        // A key whose bit storeBestIndex set takes the next argv value. With bits 1 and 2 both
        // set, key 0 gets argv[0] and key 1 gets argv[1].
        if (!(idxNum & (1 << k)) || argument >= argc)
            continue;
        sql += argument == 0 ? " WHERE " : " AND ";
        sql += module.keys[k].test;
        values[k] = argv[argument++];
    }
    // 12 is bits 2 and 3, so any consumed ORDER BY adds the sort, with DESC for bit 3.
    if (idxNum & 12)
        sql += std::string(" ORDER BY ") + module.sortedBy + (idxNum & 8 ? " DESC" : "");
    int rc = sqlite3_prepare_v2(store, sql.c_str(), -1, &c->stmt, nullptr);
    if (rc != SQLITE_OK)
        return storeFailure(cursor, store, rc);
    for (int k = 0; k < 2; ++k) {
        if (!values[k])
            continue;
        const StoreKey& key = module.keys[k];
        sqlite3_bind_value(c->stmt, sqlite3_bind_parameter_index(c->stmt, key.param), values[k]);
        // SQL_TEXT is sought through its hash as well as its text. A NULL value is hashed as empty
        // text.
        if (key.hashed) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(values[k]));
            std::string_view text =
                p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(values[k])))
                  : std::string_view();
            sqlite3_bind_int64(c->stmt, sqlite3_bind_parameter_index(c->stmt, key.hashed),
                               SqlArea::textHash(text));
        }
    }
    // Steps to the first row at once, so storeEof is right before the first xNext.
    return storeStep(cursor);
}

int storeNext(sqlite3_vtab_cursor* cursor) {
    return storeStep(cursor);
}

int storeEof(sqlite3_vtab_cursor* cursor) {
    return reinterpret_cast<StoreCursor*>(cursor)->eof;
}

int storeColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int column) {
    auto* c = reinterpret_cast<StoreCursor*>(cursor);
    // The select lists its columns in the virtual table's order, so the column index carries over
    // unchanged.
    sqlite3_result_value(ctx, sqlite3_column_value(c->stmt, column));
    return SQLITE_OK;
}

int storeRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    *rowid = reinterpret_cast<StoreCursor*>(cursor)->row;
    return SQLITE_OK;
}

// No xUpdate, so the tables are read-only. xCreate is set too, so each table must be created with
// CREATE VIRTUAL TABLE, as DictionarySql does.
const sqlite3_module storeModule = {
    0,          storeConnect, storeConnect, storeBestIndex, storeDisconnect, storeDisconnect,
    storeOpen,  storeClose,   storeFilter,  storeNext,      storeEof,        storeColumn,
    storeRowid, nullptr,      nullptr,      nullptr,        nullptr,         nullptr,
    nullptr,    nullptr,      nullptr,      nullptr,        nullptr,         nullptr};

// ---- functions the views use ----

std::string_view textOf(sqlite3_value* v) {
    // A NULL value reads as empty text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

void currentUser(sqlite3_context* ctx, int, sqlite3_value**) {
    // The session comes from the user data given at registration; SQLITE_TRANSIENT has SQLite copy
    // the name.
    const auto* context = static_cast<const DictionarySession*>(sqlite3_user_data(ctx));
    sqlite3_result_text(ctx, context->user.data(), static_cast<int>(context->user.size()),
                        SQLITE_TRANSIENT);
}

void typeName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Each function parses the declared type anew through oracleColumnType.
    std::string name = oracleColumnType(textOf(argv[0])).name;
    sqlite3_result_text(ctx, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

void typeLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int(ctx, oracleColumnType(textOf(argv[0])).length);
}

void typePrecision(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto p = oracleColumnType(textOf(argv[0])).precision;
    // No precision or scale in the type gives NULL, as in Oracle's dictionary.
    p ? sqlite3_result_int(ctx, *p) : sqlite3_result_null(ctx);
}

void typeScale(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto s = oracleColumnType(textOf(argv[0])).scale;
    s ? sqlite3_result_int(ctx, *s) : sqlite3_result_null(ctx);
}

// Names of the main database's own tables and views ("m"), without SQLite's
// and without the engine's table of sequences (Sequences.h).
#define TARNWICK_USER_OBJECT                                                                       \
    " m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND m.name <> 'TARNWICK_SEQUENCES' COLLATE "        \
    "NOCASE "
// An INTEGER PRIMARY KEY column ("c" of table "m"): the rowid, unique
// without an index of its own.
#define TARNWICK_ROWID_KEY                                                                         \
    " c.pk = 1 AND upper(c.type) = 'INTEGER' AND (SELECT count(*) FROM "                           \
    "pragma_table_info(m.name, 'main') k WHERE k.pk > 0) = 1 AND upper(m.sql) NOT LIKE "           \
    "'%WITHOUT%ROWID%' "

constexpr const char* DictionarySql =
    "ATTACH DATABASE ':memory:' AS SYS;"
    "CREATE VIRTUAL TABLE SYS.V_$SQLAREA USING tarnwick_sqlarea;"
    "CREATE VIRTUAL TABLE temp.ALL_USERS USING tarnwick_users;"
    "CREATE TEMP VIEW DUAL(DUMMY) AS SELECT 'X';"

    "CREATE TEMP VIEW TAB(TNAME, TABTYPE, CLUSTERID) AS SELECT m.name, CASE m.type WHEN 'view' "
    "THEN 'VIEW' ELSE 'TABLE' END, NULL FROM main.sqlite_schema m WHERE" TARNWICK_USER_OBJECT
    "AND m.type IN ('table', 'view');"

    "CREATE TEMP VIEW COLS(TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
    "DATA_SCALE, NULLABLE, COLUMN_ID) AS SELECT m.name, c.name, tarnwick_type_name(c.type), "
    "tarnwick_type_length(c.type), tarnwick_type_precision(c.type), tarnwick_type_scale(c.type), "
    "CASE WHEN c.\"notnull\" OR c.pk > 0 THEN 'N' ELSE 'Y' END, c.cid + 1 FROM main.sqlite_schema "
    "m, pragma_table_info(m.name, 'main') c WHERE" TARNWICK_USER_OBJECT
    "AND m.type IN ('table', 'view');"

    "CREATE TEMP VIEW ALL_INDEXES(OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, UNIQUENESS) AS "
    "SELECT tarnwick_user(), i.name, tarnwick_user(), m.name, CASE WHEN i.\"unique\" THEN "
    "'UNIQUE' ELSE 'NONUNIQUE' END FROM main.sqlite_schema m, pragma_index_list(m.name, 'main') i "
    "WHERE" TARNWICK_USER_OBJECT "AND m.type = 'table' "
    "UNION ALL SELECT tarnwick_user(), 'SYS_PK_' || m.name, tarnwick_user(), m.name, 'UNIQUE' "
    "FROM main.sqlite_schema m, pragma_table_info(m.name, 'main') c WHERE" TARNWICK_USER_OBJECT
    "AND m.type = 'table' AND" TARNWICK_ROWID_KEY ";"

    "CREATE TEMP VIEW ALL_IND_COLUMNS(INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, "
    "COLUMN_NAME, COLUMN_POSITION) AS SELECT tarnwick_user(), i.name, tarnwick_user(), m.name, "
    "x.name, x.seqno + 1 FROM main.sqlite_schema m, pragma_index_list(m.name, 'main') i, "
    "pragma_index_info(i.name, 'main') x WHERE" TARNWICK_USER_OBJECT
    "AND m.type = 'table' AND x.name IS NOT NULL "
    "UNION ALL SELECT tarnwick_user(), 'SYS_PK_' || m.name, tarnwick_user(), m.name, c.name, 1 "
    "FROM main.sqlite_schema m, pragma_table_info(m.name, 'main') c WHERE" TARNWICK_USER_OBJECT
    "AND m.type = 'table' AND" TARNWICK_ROWID_KEY ";";

// SQLite's message is freed here and carried in CP932 inside the DatabaseError.
void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "";
        sqlite3_free(message);
        throw DatabaseError(
            cp932::toCp932("データディクショナリを準備できません（" + text + "）。"));
    }
}

} // namespace

void installDictionary(sqlite3* db, DictionarySession* context) {
    // SqlArea keys: key 0 is PARSING_USER_ID (column 2) and key 1 is SQL_TEXT (column 0), sought
    // by hash and text. Sorts are on FIRST_LOAD_TIME (column 1), and a full scan is estimated at
    // 1e4 rows.
    static const StoreModule sqlArea{
        "CREATE TABLE x(SQL_TEXT VARCHAR2(1000), FIRST_LOAD_TIME VARCHAR2(19), PARSING_USER_ID "
        "NUMBER(10), EXECUTIONS NUMBER(10))",
        "SELECT sql_text, first_load_time, parsing_user_id, executions FROM statements",
        {{2, "parsing_user_id = :user", ":user", nullptr, 0.01},
         {0, "hash = :hash AND sql_text = :text", ":text", ":hash", 0.0001}},
        1,
        "first_load_time",
        1e4,
        nullptr};
    // Users are sought by name or id and sorted by name; a full scan is estimated at 100 rows.
    static const StoreModule users{
        "CREATE TABLE x(USERNAME VARCHAR2(30), USER_ID NUMBER(10), CREATED DATE)",
        "SELECT name, id, created FROM users",
        {{0, "name = :name", ":name", nullptr, 0.01}, {1, "id = :id", ":id", nullptr, 0.01}},
        0,
        "name",
        100,
        nullptr};
    // One module object per connection: the context differs.
    auto* sqlAreaModule = new StoreModule(sqlArea);
    auto* usersModule = new StoreModule(users);
    sqlAreaModule->context = context;
    usersModule->context = context;
    // SQLite calls this when the module is dropped or the connection closes, freeing the copy.
    auto destroy = [](void* p) { delete static_cast<StoreModule*>(p); };
    if (sqlite3_create_module_v2(db, "tarnwick_sqlarea", &storeModule, sqlAreaModule, destroy) !=
            SQLITE_OK ||
        sqlite3_create_module_v2(db, "tarnwick_users", &storeModule, usersModule, destroy) !=
            SQLITE_OK)
        throw DatabaseError(cp932::toCp932("データディクショナリを準備できません。"));

    struct Function {
        const char* name;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
        int args;
    };
    // Each function gets the session as user data; currentUser reads the user name through it.
    for (const Function& f :
         {Function{"tarnwick_user", currentUser, 0}, Function{"tarnwick_type_name", typeName, 1},
          Function{"tarnwick_type_length", typeLength, 1},
          Function{"tarnwick_type_precision", typePrecision, 1},
          Function{"tarnwick_type_scale", typeScale, 1}}) {
        if (sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       context, f.call, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError(cp932::toCp932("データディクショナリを準備できません。"));
    }

    // Runs last, because the script's virtual tables and views name the modules and functions
    // registered above.
    exec(db, DictionarySql);
}

} // namespace tarnwick::oracle::sqlite
