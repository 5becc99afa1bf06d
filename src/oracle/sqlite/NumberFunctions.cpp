// Arithmetic and number functions with Oracle's results: + - / on numbers
// and dates, ROUND/TRUNC of numbers and dates, MOD, TO_NUMBER, TO_CHAR,
// GREATEST, LEAST.
#include "DateMath.h"
#include "ExactNumber.h"
#include "FunctionSupport.h"
#include "NumberFormat.h"
#include "OracleFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tarnwick::oracle::sqlite {
namespace {

Number requireNumber(sqlite3_value* v) {
    auto n = numberOf(v);
    if (!n)
        throw NumberFormatError(invalidNumberMessage(textOf(v)));
    return *n;
}

Number real(double d) {
    return Number{false, 0, d};
}

Number integer(std::int64_t i) {
    return Number{true, i, 0};
}

// The exact result, or the refusal of one with more digits than the engine
// keeps.
Number exact(const std::optional<Number>& n) {
    if (!n)
        throw NumberFormatError(tooManyDigitsMessage("計算結果"));
    return *n;
}

void add(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        auto da = dateOf(argv[0]);
        auto db = dateOf(argv[1]);
        if (da && db)
            throw NumberFormatError("日付と日付は足せません。");
        if (da || db) {
            resultDate(ctx, addDays(da ? *da : *db, requireNumber(da ? argv[1] : argv[0]).value()));
            return;
        }
        Number a = requireNumber(argv[0]);
        Number b = requireNumber(argv[1]);
        std::int64_t sum;
        if (a.integral && b.integral && !__builtin_add_overflow(a.integer, b.integer, &sum))
            resultNumber(ctx, integer(sum));
        else
            resultNumber(ctx, exact(exactSum(a, b, false)));
    });
}

void subtract(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        auto da = dateOf(argv[0]);
        auto db = dateOf(argv[1]);
        if (da && db) {
            double days = daysBetween(*da, *db);
            if (days == std::floor(days))
                resultNumber(ctx, integer(static_cast<std::int64_t>(days)));
            else
                resultNumber(ctx, real(days));
            return;
        }
        if (db)
            throw NumberFormatError("数値から日付は引けません。");
        if (da) {
            resultDate(ctx, addDays(*da, -requireNumber(argv[1]).value()));
            return;
        }
        Number a = requireNumber(argv[0]);
        Number b = requireNumber(argv[1]);
        std::int64_t difference;
        if (a.integral && b.integral && !__builtin_sub_overflow(a.integer, b.integer, &difference))
            resultNumber(ctx, integer(difference));
        else
            resultNumber(ctx, exact(exactSum(a, b, true)));
    });
}

void multiply(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        Number a = requireNumber(argv[0]);
        Number b = requireNumber(argv[1]);
        std::int64_t product;
        if (a.integral && b.integral && !__builtin_mul_overflow(a.integer, b.integer, &product))
            resultNumber(ctx, integer(product));
        else
            resultNumber(ctx, exact(exactProduct(a, b)));
    });
}

void divide(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        Number a = requireNumber(argv[0]);
        Number b = requireNumber(argv[1]);
        if (b.value() == 0)
            throw NumberFormatError("除数がゼロです (divisor is equal to zero)。");
        if (a.integral && b.integral && !(a.integer == INT64_MIN && b.integer == -1) &&
            a.integer % b.integer == 0)
            resultNumber(ctx, integer(a.integer / b.integer));
        else
            resultNumber(ctx, real(a.value() / b.value()));
    });
}

// The places argument of ROUND/TRUNC: Oracle truncates it to an integer.
int placesOf(int argc, sqlite3_value** argv) {
    if (argc < 2)
        return 0;
    double p = requireNumber(argv[1]).value();
    return static_cast<int>(std::clamp(std::trunc(p), -400.0, 400.0));
}

} // namespace

Number roundToPlaces(const Number& n, int places, bool truncate) {
    if (n.integral && places >= 0)
        return n;
    if (n.integral && places > -19) {
        std::int64_t scale = 1;
        for (int k = 0; k < -places; ++k)
            scale *= 10;
        std::int64_t q = n.integer / scale;
        std::int64_t r = n.integer % scale;
        if (!truncate && std::llabs(r) * 2 >= scale)
            q += n.integer < 0 ? -1 : 1;
        std::int64_t out;
        if (!__builtin_mul_overflow(q, scale, &out))
            return integer(out);
    }
    double v = n.value();
    if (!std::isfinite(v) || v == 0)
        return n;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v)); // 15 significant digits
    std::string digits;
    for (char* p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // Keep the digits up to `places` after the point, rounding half away
    // from zero on the decimal digits.
    int keep = exponent + 1 + places;
    double result = 0;
    if (keep == 0 && !truncate && digits[0] >= '5') {
        result = std::strtod(("1e" + std::to_string(-places)).c_str(), nullptr);
    } else if (keep > 0 && static_cast<size_t>(keep) >= digits.size()) {
        return n;
    } else if (keep > 0) {
        bool up = !truncate && digits[static_cast<size_t>(keep)] >= '5';
        std::string kept = digits.substr(0, static_cast<size_t>(keep));
        int scale = exponent + 1;
        if (up) {
            size_t k = kept.size();
            while (k > 0 && kept[k - 1] == '9')
                kept[--k] = '0';
            if (k == 0) {
                kept.insert(kept.begin(), '1');
                ++scale;
            } else {
                ++kept[k - 1];
            }
        }
        result = std::strtod(("0." + kept + "e" + std::to_string(scale)).c_str(), nullptr);
    }
    if (v < 0)
        result = -result;
    if (places <= 0 && std::fabs(result) < 9.2e18)
        return integer(static_cast<std::int64_t>(result));
    return real(result);
}

namespace {

void roundOrTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool truncate) {
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1])))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        if (auto d = dateOf(argv[0])) {
            std::string format = argc > 1 ? textOf(argv[1]) : "DD";
            resultDate(ctx, truncate ? truncDate(*d, format) : roundDate(*d, format));
            return;
        }
        resultNumber(ctx, roundToPlaces(requireNumber(argv[0]), placesOf(argc, argv), truncate));
    });
}

void round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    roundOrTrunc(ctx, argc, argv, false);
}

void trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    roundOrTrunc(ctx, argc, argv, true);
}

// MOD(m, 0) is m; otherwise the remainder has the sign of m.
void mod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        Number m = requireNumber(argv[0]);
        Number n = requireNumber(argv[1]);
        if (n.value() == 0)
            return resultNumber(ctx, m);
        if (m.integral && n.integral)
            return resultNumber(ctx, integer(n.integer == -1 ? 0 : m.integer % n.integer));
        double r = m.value() - n.value() * std::trunc(m.value() / n.value());
        resultNumber(ctx, real(r));
    });
}

void toNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1])))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        if (argc == 1 && sqlite3_value_type(argv[0]) != SQLITE_TEXT)
            return resultNumber(ctx, requireNumber(argv[0]));
        std::string text = textOf(argv[0]);
        auto parsed = parseNumber(text, argc > 1 ? textOf(argv[1]) : std::string());
        if (const auto* i = std::get_if<std::int64_t>(&parsed))
            resultNumber(ctx, integer(*i));
        else if (significantDigits(text) > ExactDigits)
            throw NumberFormatError(tooManyDigitsMessage("数値 " + text + " "));
        else
            resultNumber(ctx, real(std::get<double>(parsed)));
    });
}

void toChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1])))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        int type = sqlite3_value_type(argv[0]);
        if (argc == 1)
            return resultText(ctx, textOf(argv[0]));
        std::string model = textOf(argv[1]);
        if (auto d = dateOf(argv[0]))
            return resultText(ctx, formatDate(*d, model));
        if (type == SQLITE_TEXT && !numberOf(argv[0]))
            throw NumberFormatError(invalidNumberMessage(rawText(argv[0])));
        resultText(ctx, formatNumber(requireNumber(argv[0]).value(), model));
    });
}

// GREATEST/LEAST compare as the first argument is: numbers as numbers, the
// rest (text, dates) as text.
void extreme(sqlite3_context* ctx, int argc, sqlite3_value** argv, int sign) {
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k]))
            return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        int type = sqlite3_value_type(argv[0]);
        bool numeric = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
        int best = 0;
        for (int k = 1; k < argc; ++k) {
            int order;
            if (numeric) {
                double a = requireNumber(argv[k]).value();
                double b = requireNumber(argv[best]).value();
                order = a < b ? -1 : a > b ? 1 : 0;
            } else {
                order = textOf(argv[k]).compare(textOf(argv[best]));
            }
            if (order * sign > 0)
                best = k;
        }
        if (numeric)
            resultNumber(ctx, requireNumber(argv[best]));
        else
            sqlite3_result_value(ctx, argv[best]);
    });
}

void greatest(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    extreme(ctx, argc, argv, 1);
}

void least(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    extreme(ctx, argc, argv, -1);
}

} // namespace

void registerNumberFunctions(sqlite3* db) {
    static constexpr FunctionDef functions[] = {
        {"ora_add", 2, true, add},
        {"ora_sub", 2, true, subtract},
        {"ora_div", 2, true, divide},
        {"ora_mul", 2, true, multiply},
        {"ROUND", 1, true, round},
        {"ROUND", 2, true, round},
        {"TRUNC", 1, true, trunc},
        {"TRUNC", 2, true, trunc},
        {"MOD", 2, true, mod},
        {"TO_NUMBER", 1, true, toNumber},
        {"TO_NUMBER", 2, true, toNumber},
        {"TO_CHAR", 1, true, toChar},
        {"TO_CHAR", 2, true, toChar},
        {"GREATEST", -1, true, greatest},
        {"LEAST", -1, true, least},
    };
    registerFunctions(db, functions);
}

} // namespace tarnwick::oracle::sqlite
