#include "OracleFunctions.h"

#include "Cp932Utf8.h"
#include "DatabaseError.h"
#include "DateFormat.h"

#include <cstring>
#include <string>
#include <string_view>

namespace tarnwick::oracle::sqlite {
namespace {

std::string_view textOf(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

void resultDate(sqlite3_context* ctx, const DateTime& d) {
    std::string text = isoText(d);
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_result_subtype(ctx, DateSubtype);
}

void nvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
}

void nvl2(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[1] : argv[2]);
}

// Oracle's DECODE: NULL matches NULL; numbers compare as numbers.
bool sameValue(sqlite3_value* a, sqlite3_value* b) {
    int ta = sqlite3_value_type(a);
    int tb = sqlite3_value_type(b);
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
    return textOf(a) == textOf(b);
}

void decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 3) {
        sqlite3_result_error(ctx, "DECODE の引数が足りません。", -1);
        return;
    }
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

void sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultDate(ctx, now());
}

void toDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        std::string_view text = textOf(argv[0]);
        if (argc == 1) {
            auto d = parseIsoDate(text);
            if (!d)
                throw DateFormatError("\"" + std::string(text) +
                                      "\" は YYYY-MM-DD HH24:MI:SS の形の日付ではありません。");
            resultDate(ctx, *d);
        } else {
            resultDate(ctx, parseDate(text, textOf(argv[1])));
        }
    } catch (const DateFormatError& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void toChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string_view text = textOf(argv[0]);
    if (argc == 1 || type != SQLITE_TEXT) {
        // Numbers and plain text read as they stand; a number format model
        // is not applied.
        sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return;
    }
    auto d = parseIsoDate(text);
    if (!d) {
        std::string message = "TO_CHAR: \"" + std::string(text) + "\" は日付ではありません。";
        sqlite3_result_error(ctx, message.c_str(), -1);
        return;
    }
    try {
        std::string out = formatDate(*d, textOf(argv[1]));
        sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
    } catch (const DateFormatError& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

} // namespace

void registerOracleFunctions(sqlite3* db) {
    struct Function {
        const char* name;
        int args;
        bool deterministic;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr Function functions[] = {
        {"NVL", 2, true, nvl},         {"NVL2", 3, true, nvl2},
        {"DECODE", -1, true, decode},  {"SYSDATE", 0, false, sysdate},
        {"TO_DATE", 1, false, toDate}, {"TO_DATE", 2, false, toDate},
        {"TO_CHAR", 1, true, toChar},  {"TO_CHAR", 2, true, toChar},
    };
    for (const Function& f : functions) {
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.call, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
            throw DatabaseError(
                cp932::toCp932(std::string("関数 ") + f.name + " を登録できません。"));
    }
}

} // namespace tarnwick::oracle::sqlite
