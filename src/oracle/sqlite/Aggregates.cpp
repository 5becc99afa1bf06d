// SUM and AVG as Oracle computes them: exactly, on the decimal values, the
// result rounded as a NUMBER (SQLite adds doubles: a million 0.1s give
// 100000.000001333). Also as window functions (SUM(x) OVER (...)), the
// rows leaving the frame taken off exactly. Text that is not a number is
// an error, as in Oracle; NULLs are skipped; no rows give NULL.
#include "DatabaseError.h"
#include "Decimal.h"
#include "FunctionSupport.h"
#include "NumberFormat.h"
#include "OracleFunctions.h"

#include "Cp932Utf8.h"

#include <cstdint>
#include <new>

namespace tarnwick::oracle::sqlite {
namespace {

// The running total: a 64-bit integer while the values are whole and it
// fits, else a decimal.
struct Total {
    std::int64_t count = 0;
    std::int64_t whole = 0;
    Decimal* exact = nullptr;

    void add(const Number& n, int sign) {
        count += sign;
        std::int64_t sum;
        if (!exact && n.integral && !(sign < 0 && n.integer == INT64_MIN) &&
            !__builtin_add_overflow(whole, sign > 0 ? n.integer : -n.integer, &sum)) {
            whole = sum;
            return;
        }
        if (!exact)
            exact = new Decimal(Decimal::fromInt(whole));
        Decimal d = decimalOf(n);
        *exact = sign > 0 ? *exact + d : *exact - d;
    }
    Decimal value() const { return exact ? *exact : Decimal::fromInt(whole); }
};

Total* totalOf(sqlite3_context* ctx, bool make) {
    auto** slot = static_cast<Total**>(sqlite3_aggregate_context(ctx, make ? sizeof(Total*) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && make)
        *slot = new (std::nothrow) Total;
    return *slot;
}

void step(sqlite3_context* ctx, sqlite3_value* v, int sign) {
    if (isNull(v))
        return;
    guarded(ctx, [&] {
        auto n = numberOf(v);
        if (!n)
            throw NumberFormatError(invalidNumberMessage(textOf(v)));
        Total* t = totalOf(ctx, true);
        if (!t)
            return sqlite3_result_error_nomem(ctx);
        t->add(*n, sign);
    });
}

void addRow(sqlite3_context* ctx, int, sqlite3_value** argv) {
    step(ctx, argv[0], 1);
}

void removeRow(sqlite3_context* ctx, int, sqlite3_value** argv) {
    step(ctx, argv[0], -1);
}

void giveSum(sqlite3_context* ctx) {
    Total* t = totalOf(ctx, false);
    if (!t || t->count == 0)
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] { resultNumber(ctx, numberOfDecimal(t->value())); });
}

void giveAverage(sqlite3_context* ctx) {
    Total* t = totalOf(ctx, false);
    if (!t || t->count == 0)
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        resultNumber(ctx, numberOfDecimal(*t->value().quotient(Decimal::fromInt(t->count))));
    });
}

void release(sqlite3_context* ctx) {
    if (Total* t = totalOf(ctx, false)) {
        delete t->exact;
        delete t;
    }
}

void finalSum(sqlite3_context* ctx) {
    giveSum(ctx);
    release(ctx);
}

void finalAverage(sqlite3_context* ctx) {
    giveAverage(ctx);
    release(ctx);
}

} // namespace

void registerAggregates(sqlite3* db) {
    struct Def {
        const char* name;
        void (*value)(sqlite3_context*);
        void (*final)(sqlite3_context*);
    };
    static constexpr Def defs[] = {{"SUM", giveSum, finalSum}, {"AVG", giveAverage, finalAverage}};
    for (const Def& d : defs)
        if (sqlite3_create_window_function(db, d.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                           nullptr, addRow, d.final, d.value, removeRow,
                                           nullptr) != SQLITE_OK)
            throw DatabaseError(
                cp932::toCp932(std::string("関数 ") + d.name + " を登録できません。"));
}

} // namespace tarnwick::oracle::sqlite
