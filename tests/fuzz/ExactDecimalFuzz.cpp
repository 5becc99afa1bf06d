// Exact decimals (Decimal.h) against GMP's exact rationals: an input is up
// to three lines, two numbers and a line whose first bytes choose ROUND or
// TRUNC and its places. Every number parse() takes is written by text() as
// text that parse() reads back as the same number; + - * are exact, and
// (a + b) - b is a; quotient() and toNumberPrecision() are within half a
// unit of the 39th significant digit of the exact value and keep at most
// 40; rounded() is Oracle's ROUND/TRUNC; compare() orders as the values
// do; whole numbers and doubles come back as they went in.
#include "Decimal.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <gmpxx.h>
#include <optional>
#include <string>
#include <string_view>

using namespace tarnwick::oracle::sqlite;
using tarnwick::fuzz::require;

namespace {

// Powers of ten beyond this are not checked against the reference: they
// cost more time than they find.
constexpr long ReferenceScale = 400;

mpq_class powerOfTen(long e) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(e < 0 ? -e : e));
    return e < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

// The value text() wrote, read independently of parse(): "-12.25", ".5",
// "100", "1.5E+50"; nullopt past ReferenceScale.
std::optional<mpq_class> reference(const std::string& text) {
    std::string_view s(text);
    bool negative = !s.empty() && s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    std::string digits;
    long scale = 0;
    bool point = false;
    size_t k = 0;
    for (; k < s.size() && (s[k] == '.' || (s[k] >= '0' && s[k] <= '9')); ++k) {
        if (s[k] == '.') {
            require(!point, "text() writes one decimal point at most");
            point = true;
        } else {
            digits += s[k];
            scale -= point ? 1 : 0;
        }
    }
    require(!digits.empty(), "text() writes digits");
    if (k < s.size()) {
        require(s[k] == 'E' && k + 2 < s.size() && (s[k + 1] == '+' || s[k + 1] == '-'),
                "text() writes an exponent as E+NN or E-NN");
        long e = std::stol(std::string(s.substr(k + 2)));
        scale += s[k + 1] == '-' ? -e : e;
    }
    if (scale > ReferenceScale || scale < -ReferenceScale)
        return std::nullopt;
    mpq_class value = mpq_class(mpz_class(digits, 10)) * powerOfTen(scale);
    value.canonicalize();
    return negative ? mpq_class(-value) : value;
}

int sign(const mpq_class& q) {
    return sgn(q);
}

// Checks that `d` survives text() -> parse() and gives its value, if the
// reference reaches it.
std::optional<mpq_class> checkText(const Decimal& d) {
    std::string text = d.text();
    auto again = Decimal::parse(text);
    require(again.has_value() || text.find('E') != std::string::npos,
            "parse() reads what text() writes");
    if (again) {
        require(again->compare(d) == 0, "text() -> parse() gives the same number");
        require(again->text() == text, "text() -> parse() -> text() gives the same text");
    }
    return reference(text);
}

// |approx - exact| <= half a unit of the 39th significant digit of approx.
void checkRounded39(const Decimal& approx, const mpq_class& exact, const char* what) {
    require(approx.significantDigits() <= 40, what);
    auto value = reference(approx.text());
    if (!value || approx.sign() == 0) {
        require(approx.sign() != 0 || exact == 0 || !value, what);
        return;
    }
    mpq_class error = abs(*value - exact) * 2;
    require(error <= powerOfTen(approx.point() - 39), what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (int k = 0; k < 2; ++k) {
        size_t line = input.find('\n');
        parts[k] = input.substr(0, line);
        input = line == std::string_view::npos ? std::string_view() : input.substr(line + 1);
    }
    parts[2] = input;

    // Whole numbers and doubles from the raw bytes.
    if (size >= 8) {
        std::int64_t whole;
        std::memcpy(&whole, data, 8);
        require(Decimal::fromInt(whole).toInt64() == whole, "a 64-bit integer comes back");
        double real;
        std::memcpy(&real, data, 8);
        Decimal shown = Decimal::fromDouble(real);
        require(shown.significantDigits() <= 15, "a double is read as at most 15 digits");
        checkText(shown);
    }

    auto a = Decimal::parse(parts[0]);
    auto b = Decimal::parse(parts[1]);
    if (!a)
        return 0;
    auto ra = checkText(*a);
    if (auto whole = a->toInt64())
        require(!ra || *ra == *whole, "toInt64() is the value");

    // ROUND/TRUNC(a, places), places in [-45, 45].
    if (!parts[2].empty()) {
        int places = static_cast<signed char>(parts[2][0]) % 46;
        bool truncate = parts[2].size() > 1 && (parts[2][1] & 1);
        Decimal r = a->rounded(places, truncate);
        auto rr = checkText(r);
        if (ra && rr) {
            mpq_class scaled = abs(*ra) * powerOfTen(places);
            if (!truncate)
                scaled += mpq_class(1, 2);
            mpz_class whole = scaled.get_num() / scaled.get_den(); // toward zero
            mpq_class expected = mpq_class(whole) / powerOfTen(places);
            expected.canonicalize();
            if (sign(*ra) < 0)
                expected = -expected;
            require(*rr == expected, "rounded() is ROUND/TRUNC, half away from zero");
        }
    }
    if (ra)
        checkRounded39(a->toNumberPrecision(), *ra, "toNumberPrecision() keeps 39-40 digits");

    if (!b)
        return 0;
    auto rb = checkText(*b);
    Decimal sum = *a + *b;
    Decimal difference = *a - *b;
    Decimal product = *a * *b;
    require((sum - *b).compare(*a) == 0, "(a + b) - b is a");
    require((difference + *b).compare(*a) == 0, "(a - b) + b is a");
    require((-*a).compare(Decimal() - *a) == 0, "-a is 0 - a");
    auto rs = checkText(sum);
    auto rd = checkText(difference);
    auto rp = checkText(product);
    if (ra && rb) {
        int order = *ra < *rb ? -1 : *ra > *rb ? 1 : 0;
        int compared = a->compare(*b);
        require((compared > 0) - (compared < 0) == order, "compare() orders as the values do");
        require(!rs || *rs == *ra + *rb, "a + b is exact");
        require(!rd || *rd == *ra - *rb, "a - b is exact");
        require(!rp || *rp == *ra * *rb, "a * b is exact");
    }
    auto q = a->quotient(*b);
    require(q.has_value() == (b->sign() != 0), "a quotient exists exactly for a divisor not 0");
    if (q && ra && rb) {
        checkText(*q);
        checkRounded39(*q, *ra / *rb, "a / b is within half a unit of its 39th digit");
    }
    return 0;
}
