/*
 * Arithmetic on the engine's numbers goes through Decimal. decimalOf() turns each operand into an
 * exact decimal, the operation runs exactly, and numberOfDecimal() rounds to NUMBER precision and
 * picks an integer, a double, or a double with longText. Division first tries shortQuotient(),
 * which needs splitShort() to express both operands as 64-bit mantissas. It falls back to Decimal
 * for long values, the most negative integer, or a double zero. Infinite or NaN operands bypass
 * the exact path and use plain double arithmetic.
 */
#include "ExactNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace tarnwick::oracle::sqlite {
namespace {

// a / b for numbers of at most 15 digits, without big integers: the
// quotient's digits come 18 at a time from 128-bit division, enough for
// Oracle's 40 and the one that rounds them.
std::optional<Number> shortQuotient(const Number& a, const Number& b) {
    std::uint64_t ma, mb;
    int ea, eb;
    bool na, nb;
    // A zero divisor gives nullopt here, and exactQuotient() then leaves it to Decimal.
    if (!splitShort(a, ma, ea, na) || !splitShort(b, mb, eb, nb) || mb == 0)
        return std::nullopt;
    // One byte before the digits for a carry that adds a leading digit.
    char buffer[97];
    char* digits = buffer + 1;
    // The integer part of the quotient comes first; its digit count, shifted by the operands'
    // exponents, fixes the point.
    char* end = std::to_chars(digits, digits + 24, ma / mb).ptr;
    long point = end - digits + ea - eb; // value = 0.DIGITS * 10^point
    std::uint64_t rest = ma % mb;
    char* first = digits;
    while (first < end - 1 && *first == '0')
        ++first;
    auto significant = [&] { return *first == '0' ? 0 : end - first; };
    // Each pass appends 18 digits of long division. Since rest < mb, rest*10^18 / mb stays below
    // 10^18 and fits the 128-bit product. The loop stops when the division is exact, past 40
    // significant digits, or when the buffer is full.
    while (rest != 0 && significant() < 41 && end + 18 <= buffer + sizeof buffer) {
        constexpr std::uint64_t Chunk = 1000000000000000000ULL;
        unsigned __int128 scaled = static_cast<unsigned __int128>(rest) * Chunk;
        auto q = static_cast<std::uint64_t>(scaled / mb);
        rest = static_cast<std::uint64_t>(scaled % mb);
        for (int k = 17; k >= 0; --k, q /= 10)
            end[k] = static_cast<char>('0' + q % 10);
        end += 18;
        while (first < end - 1 && *first == '0')
            ++first;
    }
    // Leading zeros out of the digits (the point moves with them).
    point -= first - digits;
    while (first < end && *first == '0') {
        ++first;
        --point;
    }
    // Only a zero dividend ends with no nonzero digit.
    if (first == end)
        return Number{true, 0, 0};
    // Rounded as a NUMBER: 40 digits when the leading one stands at an odd
    // power of ten (point - 1), else 39; half away from zero.
    long keep = ((point - 1) % 2 != 0) ? 40 : 39;
    if (end - first > keep) {
        bool up = first[keep] >= '5';
        end = first + keep;
        // A run of trailing 9s carries. If every kept digit was 9, the carry writes a '1' in front
        // (into the spare byte when first is at the start) and shifts the point. It also drops the
        // last zero so the count stays at keep.
        if (up) {
            char* k = end;
            while (k > first && k[-1] == '9')
                *--k = '0';
            if (k == first) {
                *--first = '1';
                ++point;
                --end;
            } else {
                ++k[-1];
            }
        }
    }
    while (end > first && end[-1] == '0')
        --end;
    std::string_view kept(first, static_cast<size_t>(end - first));
    bool negative = na != nb;
    // A whole number of at most 18 integer digits becomes an int64, padded with zeros: kept "12"
    // with point 4 is 1200.
    if (point >= static_cast<long>(kept.size()) && point <= 18) {
        std::int64_t whole = 0;
        for (long k = 0; k < point; ++k)
            whole = whole * 10 + (k < static_cast<long>(kept.size()) ? kept[k] - '0' : 0);
        return Number{true, negative ? -whole : whole, 0};
    }
    std::string text = Decimal::text(kept, point, negative);
    double value = std::strtod(text.c_str(), nullptr);
    // Up to 15 digits the double alone holds the value; longer results keep their text as
    // longText.
    if (kept.size() <= static_cast<size_t>(ExactDigits))
        return Number{false, 0, value};
    return Number{false, 0, value, std::move(text)};
}

} // namespace

bool splitShort(const Number& n, std::uint64_t& mantissa, int& exponent, bool& negative) {
    if (n.integral) {
        if (n.integer == std::numeric_limits<std::int64_t>::min())
            return false;
        negative = n.integer < 0;
        mantissa = static_cast<std::uint64_t>(negative ? -n.integer : n.integer);
        exponent = 0;
        return true;
    }
    // Doubles with longText, zero, infinities and NaN have no short form.
    if (!n.longText.empty() || !std::isfinite(n.real) || n.real == 0)
        return false;
    char text[32];
    // Scientific form with 14 decimals gives exactly 15 digits: 0.5 is "5.00000000000000e-01", so
    // mantissa 500000000000000 and exponent -1 - 14 = -15.
    auto end = std::to_chars(text, text + sizeof text, std::fabs(n.real),
                             std::chars_format::scientific, 14)
                   .ptr;
    negative = n.real < 0;
    mantissa = 0;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    int e = 0;
    // from_chars does not take a leading '+', so it is skipped.
    std::from_chars(p + 1 + (p[1] == '+'), end, e);
    exponent = e - 14;
    return true;
}

// Example: "-0.01200e5" yields the digits 001200, which run from the first 2 to the last 2, so the
// count is 2.
int significantDigits(std::string_view text) {
    size_t end = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, end);
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9')
            digits += c;
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    size_t last = digits.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

bool fitsExactly(std::string_view text) {
    if (significantDigits(text) <= ExactDigits)
        return true;
    // More than 15 digits fit only as a plain integer, so any point or exponent fails.
    if (text.find_first_of(".eE") != std::string_view::npos)
        return false;
    std::string_view digits = text;
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
        digits.remove_prefix(1);
    while (digits.size() > 1 && digits[0] == '0')
        digits.remove_prefix(1);
    // Digit strings of equal length compare as text in numeric order, so this tests the int64
    // range.
    std::string_view Max = negative ? "9223372036854775808" : "9223372036854775807";
    return digits.size() < Max.size() || (digits.size() == Max.size() && digits <= Max);
}

Number exactSum(const Number& a, const Number& b, bool subtract) {
    // Infinite or NaN operands skip the exact path, and the double result carries the infinity or
    // NaN on.
    if (!std::isfinite(a.value()) || !std::isfinite(b.value()))
        return Number{false, 0, subtract ? a.value() - b.value() : a.value() + b.value()};
    Decimal x = decimalOf(a);
    Decimal y = decimalOf(b);
    return numberOfDecimal(subtract ? x - y : x + y);
}

Number exactProduct(const Number& a, const Number& b) {
    if (!std::isfinite(a.value()) || !std::isfinite(b.value()))
        return Number{false, 0, a.value() * b.value()};
    return numberOfDecimal(decimalOf(a) * decimalOf(b));
}

std::optional<Number> exactQuotient(const Number& a, const Number& b) {
    if (!std::isfinite(a.value()) || !std::isfinite(b.value()))
        return Number{false, 0, a.value() / b.value()};
    // Falls through to Decimal whenever shortQuotient() declines, including a zero divisor, for
    // which quotient() gives nullopt.
    if (auto quick = shortQuotient(a, b))
        return quick;
    auto q = decimalOf(a).quotient(decimalOf(b));
    if (!q)
        return std::nullopt;
    return numberOfDecimal(*q);
}

std::string tooManyDigitsMessage(std::string_view what) {
    return "組み込みエンジンは有効数字15桁を超える" + std::string(what) +
           "を扱えません（Oracle は38桁まで正確に計算します）。";
}

Decimal decimalOf(const Number& n) {
    if (n.integral)
        return Decimal::fromInt(n.integer);
    // Long values are parsed from their text; text that does not parse falls back to the double.
    if (!n.longText.empty())
        if (auto exact = Decimal::parse(n.longText))
            return *exact;
    return Decimal::fromDouble(n.real);
}

Number numberOfDecimal(const Decimal& exact) {
    // Rounding first lets a quotient such as 10/2 come back as the integer 5.
    Decimal d = exact.toNumberPrecision();
    if (auto whole = d.toInt64())
        return Number{true, *whole, 0};
    if (d.significantDigits() <= ExactDigits)
        return Number{false, 0, d.toDouble()};
    return Number{false, 0, d.toDouble(), d.text()};
}

} // namespace tarnwick::oracle::sqlite
