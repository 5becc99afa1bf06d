/*
 * Builds TEMP triggers for each ordinary table of the main database. Some triggers write inserted
 * or updated columns back through the ora_fit_* functions. Others pass the remaining columns to
 * ora_check_stored, but only while ora_longs_alive() is true. rulesOf reads a table's declared
 * types into Rules, and installColumnRules drops the engine's earlier triggers and runs the new
 * ones as one script. The functions must be registered on the connection
 * (registerColumnRuleFunctions) before any trigger fires.
 */
#include "ColumnRules.h"

#include "Cp932Utf8.h"
#include "DateMath.h"
#include "ExactNumber.h"
#include "FunctionSupport.h"
#include "LongNumbers.h"
#include "NumberFormat.h"
#include "OracleTypes.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace tarnwick::oracle::sqlite {
namespace {

// Doubles each inner quote: a"b becomes "a""b".
std::string quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string storedLongMessage(const std::string& text) {
    return tooManyDigitsMessage("値 " + text + " ") + "表には有効数字15桁までの値を書き込めます。";
}

// ora_check_stored(value...): a value more exact than a double (LongNumbers.h)
// stored where no rule rounds it: as a double, or as the 15-digit text a
// text column made of it.
void checkStored(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The first argument found to be a long number raises the error. When none is found the result
    // is NULL, which the trigger's SELECT ignores.
    for (int k = 0; k < argc; ++k) {
        std::optional<std::string> exact;
        // A double is looked up as it stands. A text value must read as a number in full through
        // strtod before shownAs is asked, so "12abc" and empty text are passed over.
        if (sqlite3_value_type(argv[k]) == SQLITE_FLOAT) {
            exact = LongNumbers::find(sqlite3_value_double(argv[k]));
        } else if (sqlite3_value_type(argv[k]) == SQLITE_TEXT) {
            std::string text(rawText(argv[k]));
            char* end = nullptr;
            double d = std::strtod(text.c_str(), &end);
            if (!text.empty() && end == text.c_str() + text.size())
                exact = LongNumbers::shownAs(d);
        }
        if (exact)
            return resultError(ctx, storedLongMessage(*exact));
    }
    sqlite3_result_null(ctx);
}

void longsAlive(sqlite3_context* ctx, int, sqlite3_value**) {
    // 1 while LongNumbers holds any number, else 0; the check triggers fire only then.
    sqlite3_result_int(ctx, LongNumbers::size() > 0);
}

// ora_fit_number(value, precision, scale); precision and scale may be NULL.
void fitNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL and BLOB values pass unchanged.
    if (isNull(argv[0]) || sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_value(ctx, argv[0]);
    guarded(ctx, [&] {
        auto n = numberOf(argv[0]);
        if (!n)
            throw NumberFormatError(invalidNumberMessage(textOf(argv[0])));
        // NUMBER without precision keeps the value as it is, but refuses one more exact than a
        // double.
        if (isNull(argv[1])) {
            if (!n->longText.empty())
                throw NumberFormatError(storedLongMessage(n->longText));
            return resultNumber(ctx, *n);
        }
        int precision = sqlite3_value_int(argv[1]);
        // A NULL scale counts as 0.
        int scale = isNull(argv[2]) ? 0 : sqlite3_value_int(argv[2]);
        Number fitted = roundToPlaces(*n, scale, false);
        // The integer part may have at most precision - scale digits. For NUMBER(5,2) the bound is
        // 10^3, so a fitted 999.99 passes and 1000 is refused.
        if (std::fabs(fitted.value()) >= std::pow(10.0, precision - scale))
            throw NumberFormatError("列に許される精度を超える値です (value larger than specified "
                                    "precision allowed for this column)。");
        if (!fitted.longText.empty())
            throw NumberFormatError(storedLongMessage(fitted.longText));
        resultNumber(ctx, fitted);
    });
}

// ora_fit_text(value, bytes, pad).
void fitText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_value(ctx, argv[0]);
    std::string text = textOf(argv[0]);
    auto limit = static_cast<size_t>(sqlite3_value_int64(argv[1]));
    // The length is counted in CP932 bytes, not UTF-8 ones. A kanji takes 2 bytes in CP932 against
    // 3 in UTF-8.
    size_t bytes = cp932::toCp932(text).size();
    if (bytes > limit) {
        resultError(ctx, "値が列の長さ " + std::to_string(limit) + " バイトを超えています (" +
                             std::to_string(bytes) + " バイト; value too large for column)。");
        return;
    }
    // Padding fills to exactly `limit` bytes. With limit 5, "ab" becomes "ab" followed by three
    // blanks.
    if (sqlite3_value_int(argv[2]))
        text.append(limit - bytes, ' ');
    resultText(ctx, text);
}

// ora_fit_date(value).
void fitDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // A value dateOf cannot read is refused with its text.
    auto d = dateOf(argv[0]);
    if (!d) {
        resultError(ctx, "日付の列に日付でない値は入れられません: \"" + textOf(argv[0]) + "\"。");
        return;
    }
    resultDate(ctx, *d);
}

// A column's rule: `expression` is the value written back into the row. When it is empty, the
// column is only passed to ora_check_stored.
struct Rule {
    std::string column;
    std::string expression; // of NEW."column"; empty: checked only
};

struct TableRules {
    std::vector<Rule> rules;
    // The name the triggers find the row by: SQLite's first name of the
    // rowid that no column of the table hides; empty when all are hidden.
    std::string rowid;
};

TableRules rulesOf(sqlite3* db, const std::string& table) {
    TableRules out;
    std::vector<Rule>& rules = out.rules;
    // Each column whose name matches a candidate in any case removes that candidate. A table with
    // a column named OID still finds its row by "rowid".
    std::vector<std::string> rowidNames{"rowid", "oid", "_rowid_"};
    sqlite3_stmt* stmt = nullptr;
    std::string pragma = "PRAGMA main.table_info(" + quoted(table) + ")";
    if (sqlite3_prepare_v2(db, pragma.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const char* declared = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        if (!name)
            continue;
        std::erase_if(rowidNames, [&](const std::string& rowid) {
            return sqlite3_stricmp(rowid.c_str(), name) == 0;
        });
        if (!declared)
            declared = "";
        OracleColumnType type = oracleColumnType(declared);
        std::string value = "NEW." + quoted(name);
        size_t before = rules.size();
        // Integer-declared NUMBER types get no fit rule; they fall to the check-only rule below.
        if (type.name == "NUMBER" && !isIntegerType(declared)) {
            std::string p = type.precision ? std::to_string(*type.precision) : "NULL";
            std::string s = type.scale ? std::to_string(*type.scale) : "NULL";
            rules.push_back({name, "ora_fit_number(" + value + ", " + p + ", " + s + ")"});
        } else if (type.name == "DATE") {
            rules.push_back({name, "ora_fit_date(" + value + ")"});
        } else if ((type.name == "CHAR" || type.name == "NCHAR" || type.name == "VARCHAR2" ||
                    type.name == "NVARCHAR2") &&
                   hasArguments(declared)) {
            // Only CHAR and NCHAR columns with the RTRIM collation are padded. VARCHAR2 columns
            // are checked for length alone.
            const char* collation = nullptr;
            sqlite3_table_column_metadata(db, "main", table.c_str(), name, nullptr, &collation,
                                          nullptr, nullptr, nullptr);
            bool pad = (type.name == "CHAR" || type.name == "NCHAR") && collation &&
                       sqlite3_stricmp(collation, "RTRIM") == 0;
            rules.push_back({name, "ora_fit_text(" + value + ", " + std::to_string(type.length) +
                                       ", " + (pad ? "1" : "0") + ")"});
            // A fitted text column is also listed as check-only, so its value is passed to
            // ora_check_stored as well.
            rules.push_back({name, ""});
        }
        // A column that no case above matched is only checked.
        if (rules.size() == before)
            rules.push_back({name, ""});
    }
    sqlite3_finalize(stmt);
    // When columns hide all three names, rowid stays empty and the table gets no triggers.
    if (!rowidNames.empty())
        out.rowid = rowidNames.front();
    return out;
}

} // namespace

// Returns an empty set when the query cannot be prepared.
std::set<std::string> reservedColumns(sqlite3* db) {
    std::set<std::string> found;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT t.name || '.' || c.name FROM main.sqlite_schema t JOIN "
                           "pragma_table_info(t.name, 'main') c WHERE t.type = 'table' AND "
                           "upper(c.name) = 'ROWID'",
                           -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            found.emplace(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return found;
}

void registerColumnRuleFunctions(sqlite3* db) {
    // ora_check_stored takes any number of arguments (-1), one for each checked column.
    static constexpr FunctionDef functions[] = {
        {"ora_fit_number", 3, true, fitNumber},    {"ora_fit_text", 3, true, fitText},
        {"ora_fit_date", 1, true, fitDate},        {"ora_check_stored", -1, false, checkStored},
        {"ora_longs_alive", 0, false, longsAlive},
    };
    registerFunctions(db, functions);
}

// Collects the names of the earlier triggers and of the tables first, and returns the first
// prepare failure before anything is dropped.
int installColumnRules(sqlite3* db) {
    std::vector<std::string> old;
    std::vector<std::string> tables;
    auto collect = [&](const char* sql, std::vector<std::string>& into) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            into.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return rc;
    };
    int rc = collect("SELECT name FROM temp.sqlite_schema WHERE type = 'trigger' AND "
                     "name LIKE 'tarnwick_rules_%'",
                     old);
    if (rc == SQLITE_OK)
        rc = collect("SELECT name FROM pragma_table_list WHERE schema = 'main' AND "
                     "type = 'table' AND NOT wr AND name NOT LIKE 'sqlite_%'",
                     tables);
    if (rc != SQLITE_OK)
        return rc;
    std::string script;
    // Every earlier rules trigger is dropped, including those of tables that no longer exist.
    for (const std::string& name : old)
        script += "DROP TRIGGER IF EXISTS temp." + quoted(name) + ";";
    for (const std::string& table : tables) {
        auto [rules, rowid] = rulesOf(db, table);
        // Tables without rules or without a usable rowid name are skipped.
        if (rules.empty() || rowid.empty())
            continue;
        std::string set;
        std::string columns;
        // SQLite takes at most 127 arguments to a function (its default
        // SQLITE_MAX_FUNCTION_ARG): a wide table's columns are checked in
        // calls of at most 100 each.
        std::string checked;
        int inCall = 0;
        for (const Rule& r : rules) {
            if (r.expression.empty()) {
                // At 100 arguments a new call begins. With 250 check-only columns the SELECT holds
                // three calls of 100, 100 and 50 arguments.
                if (inCall == 100) {
                    checked += "), ora_check_stored(";
                    inCall = 0;
                }
                checked += (inCall == 0 ? "" : ", ") + ("NEW." + quoted(r.column));
                ++inCall;
                continue;
            }
            // `set` writes every fitted value back into the row. `columns` limits the update
            // trigger to updates naming a fitted column.
            set += (set.empty() ? "" : ", ") + quoted(r.column) + " = " + r.expression;
            columns += (columns.empty() ? "" : ", ") + quoted(r.column);
        }
        if (!set.empty()) {
            // The inner UPDATE finds the row by the unhidden rowid name, e.g. "WHERE rowid =
            // NEW.rowid".
            std::string body = " ON main." + quoted(table) + " BEGIN UPDATE " + quoted(table) +
                               " SET " + set + " WHERE " + rowid + " = NEW." + rowid + "; END;";
            script += "CREATE TEMP TRIGGER " + quoted("tarnwick_rules_insert_" + table) +
                      " AFTER INSERT" + body;
            script += "CREATE TEMP TRIGGER " + quoted("tarnwick_rules_update_" + table) +
                      " AFTER UPDATE OF " + columns + body;
        }
        // The check triggers fire on an update of any column, not only the checked ones.
        if (!checked.empty()) {
            // Only while a statement holds long numbers: otherwise one call a row.
            std::string body = " ON main." + quoted(table) +
                               " WHEN ora_longs_alive() BEGIN SELECT ora_check_stored(" + checked +
                               "); END;";
            script += "CREATE TEMP TRIGGER " + quoted("tarnwick_rules_check_insert_" + table) +
                      " AFTER INSERT" + body;
            script += "CREATE TEMP TRIGGER " + quoted("tarnwick_rules_check_update_" + table) +
                      " AFTER UPDATE" + body;
        }
    }
    // The whole script runs in one sqlite3_exec, which stops at the first failing statement and
    // returns its code.
    return script.empty() ? SQLITE_OK : sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
}

} // namespace tarnwick::oracle::sqlite
