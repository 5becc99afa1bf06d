// SUM and AVG as Oracle computes them: exactly, on the decimal values, the
// result rounded as a NUMBER (SQLite adds doubles: a million 0.1s give
// 100000.000001333). Also as window functions (SUM(x) OVER (...)), the
// rows leaving the frame taken off exactly. Text that is not a number is
// an error, as in Oracle; NULLs are skipped; no rows give NULL.
#include "DatabaseError.h"
#include "Decimal.h"
#include "ExactNumber.h"
#include "FunctionSupport.h"
#include "NumberFormat.h"
#include "OracleFunctions.h"

#include "Cp932Utf8.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

namespace tarnwick::oracle::sqlite {
namespace {

// The running total: exact on a 128-bit mantissa and a decimal exponent
// while it stays within 37 digits, else a decimal.
struct Total {
    std::int64_t count = 0;
    __int128 mantissa = 0;
    int exponent = 0;
    Decimal* exact = nullptr;

    static __int128 power10(int n) {
        __int128 p = 1;
        while (n-- > 0)
            p *= 10;
        return p;
    }
    static constexpr int Digits = 37;

    void add(const Number& n, int sign) {
        count += sign;
        if (!exact) {
            if (!n.integral && n.longText.empty() && n.real == 0)
                return;
            std::uint64_t m;
            int e;
            bool negative;
            if (splitShort(n, m, e, negative) && addShort(m, e, negative != (sign < 0)))
                return;
            exact = new Decimal(value());
        }
        Decimal d = decimalOf(n);
        *exact = sign > 0 ? *exact + d : *exact - d;
    }
    bool addShort(std::uint64_t m, int e, bool negative) {
        const __int128 limit = power10(Digits);
        __int128 total = mantissa;
        __int128 term = static_cast<__int128>(m);
        int shift = e - exponent;
        if (shift < 0) {
            if (-shift > Digits || (total < 0 ? -total : total) >= limit / power10(-shift))
                return false;
            total *= power10(-shift);
        } else if (shift > 0) {
            if (shift > Digits || term >= limit / power10(shift))
                return false;
            term *= power10(shift);
        }
        total += negative ? -term : term;
        if ((total < 0 ? -total : total) >= limit)
            return false;
        mantissa = total;
        exponent = std::min(e, exponent);
        return true;
    }
    Decimal value() const {
        if (exact)
            return *exact;
        __int128 m = mantissa < 0 ? -mantissa : mantissa;
        std::string digits;
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
            m /= 10;
        } while (m != 0);
        return *Decimal::parse((mantissa < 0 ? "-" : "") + digits + "e" + std::to_string(exponent));
    }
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
