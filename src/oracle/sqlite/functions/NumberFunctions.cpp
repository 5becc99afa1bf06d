// Arithmetic and number functions with Oracle's results: + - * / on numbers
// and dates, ROUND/TRUNC of numbers and dates, MOD, TO_NUMBER, TO_CHAR,
// GREATEST, LEAST, SQRT, POWER; EXP, LN, LOG and the trigonometric functions
// are refused.
#include "DateFormat.h"
#include "DateMath.h"
#include "Decimal.h"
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

std::string notComputedMessage(std::string_view name) {
    return "組み込みエンジンは " + std::string(name) +
           " を Oracle と同じ精度（38桁）で計算できないため、実行しません。";
}

// Decimal places shown by a TO_CHAR number model ("990.99" and "FM9D9" show
// two and one).
int modelPlaces(std::string_view model) {
    size_t point = model.find_first_of(".Dd");
    if (point == std::string_view::npos)
        return 0;
    int places = 0;
    for (size_t k = point + 1; k < model.size(); ++k)
        if (model[k] == '9' || model[k] == '0')
            ++places;
    return places;
}

// A date plus a number moves the date by that many days, whichever side the date is on, and two
// dates are an error. Two whole numbers are summed in int64 when that does not overflow.
// Otherwise, or when either has a fraction, exactSum computes the result: 9223372036854775807 + 1
// overflows and goes there.
void add(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        auto da = dateOf(argv[0]);
        auto db = dateOf(argv[1]);
        if (da && db)
            throw NumberFormatError("日付と日付は足せません。");
        if (da || db) {
            // The number is read from whichever argument is not the date, so 5 + d and d + 5 both
            // add five days.
            resultDate(ctx, addDays(da ? *da : *db, requireNumber(da ? argv[1] : argv[0]).value()));
            return;
        }
        Number a = requireNumber(argv[0]);
        Number b = requireNumber(argv[1]);
        std::int64_t sum;
        if (a.integral && b.integral && !__builtin_add_overflow(a.integer, b.integer, &sum))
            resultNumber(ctx, integer(sum));
        else
            resultNumber(ctx, exactSum(a, b, false));
    });
}

// Date minus date gives a day count, as an integer when it is whole (3.0 becomes 3) and as a
// double otherwise (2.5 for twelve hours). Number minus date is an error, and date minus number
// moves the date back.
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
            // Negating the number lets addDays do the work, so d - 1.5 goes back a day and a half.
            resultDate(ctx, addDays(*da, -requireNumber(argv[1]).value()));
            return;
        }
        Number a = requireNumber(argv[0]);
        Number b = requireNumber(argv[1]);
        std::int64_t difference;
        // This takes the same int64 path as add; the true flag makes exactSum subtract b instead
        // of adding it.
        if (a.integral && b.integral && !__builtin_sub_overflow(a.integer, b.integer, &difference))
            resultNumber(ctx, integer(difference));
        else
            resultNumber(ctx, exactSum(a, b, true));
    });
}

// Whole operands are multiplied in int64 unless the product overflows, as 3000000000 * 4000000000
// does; then, and for any fraction, exactProduct takes over.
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
            resultNumber(ctx, exactProduct(a, b));
    });
}

void divide(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        Number a = requireNumber(argv[0]);
        Number b = requireNumber(argv[1]);
        // The test is on the value, so every zero raises the divisor-is-zero error before either
        // path divides.
        if (b.value() == 0)
            throw NumberFormatError("除数がゼロです (divisor is equal to zero)。");
        // The int64 path is taken only when the division is exact: 6/3 gives integer 2, while 7/2
        // and 1/3 go to exactQuotient. INT64_MIN / -1 is kept out because its quotient does not
        // fit int64 and % on it overflows.
        if (a.integral && b.integral && !(a.integer == INT64_MIN && b.integer == -1) &&
            a.integer % b.integer == 0)
            resultNumber(ctx, integer(a.integer / b.integer));
        else
            resultNumber(ctx, *exactQuotient(a, b)); // b is not zero
    });
}

// The places argument of ROUND/TRUNC: Oracle truncates it to an integer.
int placesOf(int argc, sqlite3_value** argv) {
    if (argc < 2)
        return 0;
    // p is truncated toward zero (2.7 gives 2, -1.5 gives -1) and clamped to ±400 before the cast,
    // since casting a double beyond int's range is undefined.
    double p = requireNumber(argv[1]).value();
    return static_cast<int>(std::clamp(std::trunc(p), -400.0, 400.0));
}

} // namespace

// Whole numbers are unchanged for places of 0 or more. For places down to -18 the integer is split
// by 10^-places, whose largest value 10^18 still fits int64, and rounding adds one unit away from
// zero when twice the remainder reaches the scale. ROUND(1250, -2): scale 100, q 12, r 50, and 100
// ≥ 100 gives 1300; TRUNC gives 1200; ROUND(-1250, -2) gives -1300. Overflow of q*scale, places of
// -19 or less, or a fraction sends n to the decimal path.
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
    // Infinite, NaN and zero values are returned as they are, without going through decimalOf.
    if (!std::isfinite(n.value()) || n.value() == 0)
        return n;
    return numberOfDecimal(decimalOf(n).rounded(places, truncate));
}

namespace {

// A date first argument is rounded or truncated by a format model, "DD" when none is given;
// anything else is a number rounded to the places argument. A NULL in either argument gives NULL.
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
        // C++ % already takes the dividend's sign, so MOD(-7, 3) is -1. n == -1 is answered 0
        // directly because INT64_MIN % -1 overflows.
        if (m.integral && n.integral)
            return resultNumber(ctx, integer(n.integer == -1 ? 0 : m.integer % n.integer));
        // With a fraction the result is m - n * TRUNC(m / n). For MOD(7.5, 2) the quotient 3.75
        // truncates to 3, and 7.5 - 6 = 1.5. The quotient is dereferenced unchecked because n is
        // not zero here.
        Decimal x = decimalOf(m);
        Decimal y = decimalOf(n);
        Decimal times = x.quotient(y)->rounded(0, true);
        resultNumber(ctx, numberOfDecimal(x - y * times));
    });
}

void toNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1])))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        // With one argument the value is read as a number as it is. With a model, parseNumber
        // decides, and a whole result stays integral.
        if (argc == 1)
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
        // One argument gives the value's own text; with a model, dates go through formatDate and
        // numbers through formatNumber.
        if (argc == 1)
            return resultText(ctx, textOf(argv[0]));
        std::string model = textOf(argv[1]);
        if (auto d = dateOf(argv[0]))
            return resultText(ctx, formatDate(*d, model));
        // A text that does not read as a number is reported with its raw text.
        if (type == SQLITE_TEXT && !numberOf(argv[0]))
            throw NumberFormatError(invalidNumberMessage(rawText(argv[0])));
        Number n = requireNumber(argv[0]);
        // A number with longText has more digits than a double keeps. Rounding to the model's
        // places first turns 1/3 with '0.99' into 0.33, which a double holds. The digits error is
        // raised only when the rounded value still needs longText.
        if (!n.longText.empty()) {
            // Rounded to the model's places first, as the model shows it.
            n = numberOfDecimal(decimalOf(n).rounded(modelPlaces(model), false));
            if (!n.longText.empty())
                throw NumberFormatError(tooManyDigitsMessage("値 " + n.longText + " "));
        }
        resultText(ctx, formatNumber(n.value(), model));
    });
}

// SQRT to Oracle's precision.
void squareRoot(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        // A nullopt from squareRoot becomes the out-of-range error.
        auto root = decimalOf(requireNumber(argv[0])).squareRoot();
        if (!root)
            throw NumberFormatError("引数が関数の範囲外です (argument is out of range)。");
        resultNumber(ctx, numberOfDecimal(*root));
    });
}

// POWER(m, n) exactly for a whole n; other exponents would need Oracle's
// 38 digits of a logarithm.
void power(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        Number m = requireNumber(argv[0]);
        Number n = requireNumber(argv[1]);
        // The bound of 1000 caps the loop below; exponents with a fraction, such as 0.5, are
        // refused.
        if (!n.integral || std::llabs(n.integer) > 1000)
            throw NumberFormatError(notComputedMessage("POWER（整数でない指数）"));
        Decimal base = decimalOf(m);
        Decimal result = Decimal::fromInt(1);
        // Each step is cut back to number precision so the decimal does not grow with the
        // exponent.
        for (std::int64_t k = 0; k < std::llabs(n.integer); ++k)
            result = (result * base).toNumberPrecision();
        // A negative exponent gives the reciprocal of the positive power: POWER(2, -3) is 1/8 =
        // 0.125. A zero base has no reciprocal and gives the divisor-is-zero error.
        if (n.integer < 0) {
            auto inverse = Decimal::fromInt(1).quotient(result);
            if (!inverse)
                throw NumberFormatError("除数がゼロです (divisor is equal to zero)。");
            result = *inverse;
        }
        resultNumber(ctx, numberOfDecimal(result));
    });
}

// Functions whose results Oracle gives to 38 digits, which the engine
// cannot: refused rather than given with 15.
void notComputed(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A NULL argument gives NULL before the refusal, so only a call that would have a value is
    // refused.
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k]))
            return sqlite3_result_null(ctx);
    // The user data is the function's name, passed when it is registered below.
    const char* name = static_cast<const char*>(sqlite3_user_data(ctx));
    resultError(ctx, notComputedMessage(name));
}

// GREATEST/LEAST compare as the first argument is: numbers as numbers, the
// rest (text, dates) as text.
void extreme(sqlite3_context* ctx, int argc, sqlite3_value** argv, int sign) {
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k]))
            return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        // Only the first argument's storage type chooses number or text comparison. GREATEST(3,
        // '10', 7) compares numbers and returns 10, while GREATEST('3', 10) compares text.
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
            // Only a strictly better argument replaces best, so among equal values the earliest
            // one is returned.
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
        {"SQRT", 1, true, squareRoot},
        {"POWER", 2, true, power},
    };
    registerFunctions(db, functions);
    static constexpr std::pair<const char*, int> refused[] = {
        {"EXP", 1},  {"LN", 1},   {"LOG", 2},   {"SIN", 1},  {"COS", 1},  {"TAN", 1},  {"ASIN", 1},
        {"ACOS", 1}, {"ATAN", 1}, {"ATAN2", 2}, {"SINH", 1}, {"COSH", 1}, {"TANH", 1},
    };
    // Each refused function is registered on its own so that its name, a string literal, can be
    // its user data for notComputed's message.
    for (auto [name, args] : refused) {
        FunctionDef def{name, args, true, notComputed};
        registerFunctions(db, std::span(&def, 1), const_cast<char*>(name));
    }
}

} // namespace tarnwick::oracle::sqlite
