#pragma once
// An exact decimal number, mantissa * 10^exponent, on GMP integers: what
// the engine computes with where a double (15 significant digits) would
// differ from Oracle's NUMBER.
//
// - fromDouble() reads a double as the 15-digit decimal it is shown as;
//   parse() reads number text exactly ("-12.5", ".5", "1e-3", blanks
//   around); anything else is nullopt.
// - + - * are exact. quotient() is rounded as Oracle rounds a NUMBER:
//   to 20 base-100 digits, that is 40 significant decimal digits when the
//   leading digit stands at an odd power of ten, else 39, half away from
//   zero (1/3 = .3333…3 with 40 threes, 2/3 ends in 7, 10/3 has 39 digits).
//   toNumberPrecision() applies the same rounding to any value.
// - rounded() is ROUND/TRUNC to `places` decimal places (negative: left of
//   the point), half away from zero.
// - text() is Oracle's text of the number: ".5", "-12.25", no trailing
//   zeros, positional while the point stays within 40 digits, else
//   "1.5E+50".
// Values; any thread.
#include <cstdint>
#include <gmpxx.h>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::oracle::sqlite {

class Decimal {
public:
    Decimal() = default;
    static Decimal fromInt(std::int64_t value);
    static Decimal fromDouble(double value);
    static std::optional<Decimal> parse(std::string_view text);

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    Decimal operator-() const;
    // nullopt when `divisor` is zero.
    std::optional<Decimal> quotient(const Decimal& divisor) const;
    // The square root, rounded as quotient(); nullopt for a negative value.
    std::optional<Decimal> squareRoot() const;

    Decimal rounded(int places, bool truncate) const;
    Decimal toNumberPrecision() const;

    int sign() const { return sgn(mantissa_); }
    int compare(const Decimal& other) const;
    int significantDigits() const;
    std::optional<std::int64_t> toInt64() const;
    // The nearest double.
    double toDouble() const;
    std::string text() const;
    // text() of the number 0.DIGITS * 10^point (digits without leading or
    // trailing zeros), negative or not.
    static std::string text(std::string_view digits, long point, bool negative);
    // The digits without trailing zeros, and the point as text() counts it.
    std::string digits() const;
    long point() const;

private:
    Decimal(mpz_class mantissa, long exponent);
    void normalize();
    // The power of ten of the leading digit (0 for zero).
    long leadingPower() const;
    // The value with its last `drop` digits removed, half away from zero
    // unless truncating.
    Decimal dropDigits(long drop, bool truncate) const;

    mpz_class mantissa_ = 0;
    long exponent_ = 0;
};

} // namespace tarnwick::oracle::sqlite
