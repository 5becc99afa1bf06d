// Date functions with Oracle's results: SYSDATE, TO_DATE, ADD_MONTHS,
// MONTHS_BETWEEN, LAST_DAY, NEXT_DAY, EXTRACT (ROUND and TRUNC of a date are
// in NumberFunctions.cpp, beside those of a number).
#include "Cp932Bytes.h"
#include "DateFormat.h"
#include "DateMath.h"
#include "FunctionSupport.h"
#include "NumberFormat.h"
#include "OracleFunctions.h"

#include <cmath>

namespace tarnwick::oracle::sqlite {
namespace {

DateTime requireDate(sqlite3_value* v) {
    auto d = dateOf(v);
    if (!d)
        throw DateFormatError("日付ではありません: \"" + textOf(v) + "\"。");
    return *d;
}

double requireNumber(sqlite3_value* v) {
    auto n = numberOf(v);
    if (!n)
        throw NumberFormatError(invalidNumberMessage(textOf(v)));
    return n->value();
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k]))
            return true;
    return false;
}

void sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultDate(ctx, now());
}

void toDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        std::string text = textOf(argv[0]);
        if (argc == 1) {
            auto d = parseIsoDate(text);
            if (!d)
                throw DateFormatError("\"" + text +
                                      "\" は YYYY-MM-DD HH24:MI:SS の形の日付ではありません。");
            resultDate(ctx, *d);
        } else {
            resultDate(ctx, parseDate(text, textOf(argv[1])));
        }
    });
}

void addMonthsCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        double months = std::trunc(requireNumber(argv[1]));
        resultDate(ctx, addMonths(requireDate(argv[0]), static_cast<std::int64_t>(months)));
    });
}

void monthsBetweenCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        double months = monthsBetween(requireDate(argv[0]), requireDate(argv[1]));
        if (months == std::trunc(months))
            sqlite3_result_int64(ctx, static_cast<std::int64_t>(months));
        else
            sqlite3_result_double(ctx, months);
    });
}

void lastDayCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] { resultDate(ctx, lastDay(requireDate(argv[0]))); });
}

void nextDayCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] { resultDate(ctx, nextDay(requireDate(argv[0]), textOf(argv[1]))); });
}

// EXTRACT(field FROM date), written ora_extract('field', date).
void extract(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        DateTime d = requireDate(argv[1]);
        std::string field = textOf(argv[0]);
        for (char& c : field)
            c = cp932::upperAscii(c);
        int value = field == "YEAR"     ? d.year
                    : field == "MONTH"  ? d.month
                    : field == "DAY"    ? d.day
                    : field == "HOUR"   ? d.hour
                    : field == "MINUTE" ? d.minute
                    : field == "SECOND" ? d.second
                                        : -1;
        if (value < 0)
            throw DateFormatError("取り出せない項目です (EXTRACT): " + field + "。");
        sqlite3_result_int(ctx, value);
    });
}

} // namespace

void registerDateFunctions(sqlite3* db) {
    static constexpr FunctionDef functions[] = {
        {"SYSDATE", 0, false, sysdate},         {"TO_DATE", 1, true, toDate},
        {"TO_DATE", 2, false, toDate}, // a model without a year takes this year's
        {"ADD_MONTHS", 2, true, addMonthsCall}, {"MONTHS_BETWEEN", 2, true, monthsBetweenCall},
        {"LAST_DAY", 1, true, lastDayCall},     {"NEXT_DAY", 2, true, nextDayCall},
        {"ora_extract", 2, true, extract},
    };
    registerFunctions(db, functions);
}

} // namespace tarnwick::oracle::sqlite
