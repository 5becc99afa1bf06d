#include "ExactNumber.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tarnwick::oracle::sqlite {
namespace {

using Wide = __int128;

// value = mantissa * 10^exponent
struct Decimal {
    Wide mantissa = 0;
    int exponent = 0;
};

int digitsOf(Wide m) {
    if (m < 0)
        m = -m;
    int n = 0;
    for (; m > 0; m /= 10)
        ++n;
    return n;
}

void normalize(Decimal& d) {
    if (d.mantissa == 0) {
        d.exponent = 0;
        return;
    }
    while (d.mantissa % 10 == 0) {
        d.mantissa /= 10;
        ++d.exponent;
    }
}

std::optional<Decimal> decimalOf(const Number& n) {
    if (n.integral)
        return Decimal{n.integer, 0};
    if (!std::isfinite(n.real))
        return std::nullopt;
    if (n.real == 0)
        return Decimal{};
    // The 15 significant digits the engine shows of a double.
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", ExactDigits - 1, n.real);
    Decimal d;
    const char* p = text;
    bool negative = *p == '-';
    if (negative)
        ++p;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.mantissa = d.mantissa * 10 + (*p - '0');
    d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) - (ExactDigits - 1);
    if (negative)
        d.mantissa = -d.mantissa;
    normalize(d);
    return d;
}

std::optional<Number> toNumber(Decimal d) {
    normalize(d);
    if (d.exponent >= 0 && d.exponent <= 18) {
        Wide whole = d.mantissa;
        for (int k = 0; k < d.exponent; ++k)
            whole *= 10;
        if (whole >= std::numeric_limits<std::int64_t>::min() &&
            whole <= std::numeric_limits<std::int64_t>::max())
            return Number{true, static_cast<std::int64_t>(whole), 0};
    }
    if (digitsOf(d.mantissa) > ExactDigits)
        return std::nullopt;
    char text[48];
    std::snprintf(text, sizeof text, "%lldE%d", static_cast<long long>(d.mantissa), d.exponent);
    return Number{false, 0, std::strtod(text, nullptr)};
}

Wide power10(int n) {
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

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
    if (text.find_first_of(".eE") != std::string_view::npos)
        return false;
    std::string_view digits = text;
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
        digits.remove_prefix(1);
    while (digits.size() > 1 && digits[0] == '0')
        digits.remove_prefix(1);
    std::string_view Max = negative ? "9223372036854775808" : "9223372036854775807";
    return digits.size() < Max.size() || (digits.size() == Max.size() && digits <= Max);
}

std::optional<Number> exactSum(const Number& a, const Number& b, bool subtract) {
    auto x = decimalOf(a);
    auto y = decimalOf(b);
    if (!x || !y)
        return Number{false, 0, subtract ? a.value() - b.value() : a.value() + b.value()};
    if (subtract)
        y->mantissa = -y->mantissa;
    if (x->mantissa == 0)
        return toNumber(*y);
    if (y->mantissa == 0)
        return toNumber(*x);
    Decimal* high = x->exponent >= y->exponent ? &*x : &*y;
    Decimal* low = high == &*x ? &*y : &*x;
    int shift = high->exponent - low->exponent;
    // Beyond 38 digits the sum has more than ExactDigits in any case.
    if (digitsOf(high->mantissa) + shift > 37)
        return std::nullopt;
    Decimal sum{high->mantissa * power10(shift) + low->mantissa, low->exponent};
    return toNumber(sum);
}

std::optional<Number> exactProduct(const Number& a, const Number& b) {
    auto x = decimalOf(a);
    auto y = decimalOf(b);
    if (!x || !y)
        return Number{false, 0, a.value() * b.value()};
    return toNumber(Decimal{x->mantissa * y->mantissa, x->exponent + y->exponent});
}

std::string tooManyDigitsMessage(std::string_view what) {
    return "組み込みエンジンは有効数字15桁を超える" + std::string(what) +
           "を扱えません（Oracle は38桁まで正確に計算します）。";
}

} // namespace tarnwick::oracle::sqlite
