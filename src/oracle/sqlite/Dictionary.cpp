#include "Dictionary.h"

#include "Cp932Utf8.h"
#include "DatabaseError.h"
#include "OracleTypes.h"

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwick::oracle::sqlite {
namespace {

// ---- read-only virtual tables over a snapshot of the SqlArea record ----

using Cell = std::variant<std::monostate, std::int64_t, std::string>;
using Rows = std::vector<std::vector<Cell>>;

struct SnapshotModule {
    const char* schema;
    Rows (*rows)(const DictionaryContext&);
    DictionaryContext* context;
};

struct SnapshotTable {
    sqlite3_vtab base{};
    SnapshotModule* module = nullptr;
};

struct SnapshotCursor {
    sqlite3_vtab_cursor base{};
    Rows rows;
    size_t row = 0;
};

int snapshotConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* module = static_cast<SnapshotModule*>(aux);
    int rc = sqlite3_declare_vtab(db, module->schema);
    if (rc != SQLITE_OK)
        return rc;
    auto* table = new SnapshotTable;
    table->module = module;
    *out = &table->base;
    return SQLITE_OK;
}

int snapshotBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    info->estimatedCost = 1000;
    info->estimatedRows = 1000;
    return SQLITE_OK;
}

int snapshotDisconnect(sqlite3_vtab* vtab) {
    delete reinterpret_cast<SnapshotTable*>(vtab);
    return SQLITE_OK;
}

int snapshotOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = &(new SnapshotCursor)->base;
    return SQLITE_OK;
}

int snapshotClose(sqlite3_vtab_cursor* cursor) {
    delete reinterpret_cast<SnapshotCursor*>(cursor);
    return SQLITE_OK;
}

int snapshotFilter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**) {
    auto* c = reinterpret_cast<SnapshotCursor*>(cursor);
    auto* table = reinterpret_cast<SnapshotTable*>(cursor->pVtab);
    try {
        c->rows = table->module->rows(*table->module->context);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    c->row = 0;
    return SQLITE_OK;
}

int snapshotNext(sqlite3_vtab_cursor* cursor) {
    ++reinterpret_cast<SnapshotCursor*>(cursor)->row;
    return SQLITE_OK;
}

int snapshotEof(sqlite3_vtab_cursor* cursor) {
    auto* c = reinterpret_cast<SnapshotCursor*>(cursor);
    return c->row >= c->rows.size();
}

int snapshotColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int column) {
    auto* c = reinterpret_cast<SnapshotCursor*>(cursor);
    const Cell& cell = c->rows[c->row][static_cast<size_t>(column)];
    if (const auto* n = std::get_if<std::int64_t>(&cell))
        sqlite3_result_int64(ctx, *n);
    else if (const auto* s = std::get_if<std::string>(&cell))
        sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    else
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int snapshotRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    *rowid = static_cast<sqlite3_int64>(reinterpret_cast<SnapshotCursor*>(cursor)->row) + 1;
    return SQLITE_OK;
}

const sqlite3_module snapshotModule = {0,
                                       snapshotConnect,
                                       snapshotConnect,
                                       snapshotBestIndex,
                                       snapshotDisconnect,
                                       snapshotDisconnect,
                                       snapshotOpen,
                                       snapshotClose,
                                       snapshotFilter,
                                       snapshotNext,
                                       snapshotEof,
                                       snapshotColumn,
                                       snapshotRowid,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};

Rows sqlAreaRows(const DictionaryContext& context) {
    Rows rows;
    for (auto& s : context.area->statements())
        rows.push_back({std::move(s.text), std::move(s.firstLoadTime), s.userId, s.executions});
    return rows;
}

Rows userRows(const DictionaryContext& context) {
    Rows rows;
    for (auto& u : context.area->users())
        rows.push_back({std::move(u.name), u.id, std::move(u.created)});
    return rows;
}

// ---- functions the views use ----

std::string_view textOf(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

void currentUser(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto* context = static_cast<const DictionaryContext*>(sqlite3_user_data(ctx));
    sqlite3_result_text(ctx, context->user.data(), static_cast<int>(context->user.size()),
                        SQLITE_TRANSIENT);
}

void typeName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string name = oracleColumnType(textOf(argv[0])).name;
    sqlite3_result_text(ctx, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

void typeLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int(ctx, oracleColumnType(textOf(argv[0])).length);
}

void typePrecision(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto p = oracleColumnType(textOf(argv[0])).precision;
    p ? sqlite3_result_int(ctx, *p) : sqlite3_result_null(ctx);
}

void typeScale(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto s = oracleColumnType(textOf(argv[0])).scale;
    s ? sqlite3_result_int(ctx, *s) : sqlite3_result_null(ctx);
}

// Names of the main database's own tables and views ("m"), without SQLite's.
#define TARNWICK_USER_OBJECT " m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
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

void installDictionary(sqlite3* db, DictionaryContext* context) {
    static SnapshotModule sqlArea{
        "CREATE TABLE x(SQL_TEXT VARCHAR2(1000), FIRST_LOAD_TIME "
        "VARCHAR2(19), PARSING_USER_ID NUMBER(10), EXECUTIONS NUMBER(10))",
        sqlAreaRows, nullptr};
    static SnapshotModule users{
        "CREATE TABLE x(USERNAME VARCHAR2(30), USER_ID NUMBER(10), CREATED DATE)", userRows,
        nullptr};
    // One module object per connection: the context differs.
    auto* sqlAreaModule = new SnapshotModule(sqlArea);
    auto* usersModule = new SnapshotModule(users);
    sqlAreaModule->context = context;
    usersModule->context = context;
    auto destroy = [](void* p) { delete static_cast<SnapshotModule*>(p); };
    if (sqlite3_create_module_v2(db, "tarnwick_sqlarea", &snapshotModule, sqlAreaModule, destroy) !=
            SQLITE_OK ||
        sqlite3_create_module_v2(db, "tarnwick_users", &snapshotModule, usersModule, destroy) !=
            SQLITE_OK)
        throw DatabaseError(cp932::toCp932("データディクショナリを準備できません。"));

    struct Function {
        const char* name;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
        int args;
    };
    for (const Function& f :
         {Function{"tarnwick_user", currentUser, 0}, Function{"tarnwick_type_name", typeName, 1},
          Function{"tarnwick_type_length", typeLength, 1},
          Function{"tarnwick_type_precision", typePrecision, 1},
          Function{"tarnwick_type_scale", typeScale, 1}}) {
        if (sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       context, f.call, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError(cp932::toCp932("データディクショナリを準備できません。"));
    }

    exec(db, DictionarySql);
}

} // namespace tarnwick::oracle::sqlite
