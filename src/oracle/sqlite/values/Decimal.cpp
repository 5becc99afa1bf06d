/*
 * Exact decimal values are held as a GMP integer mantissa times a power of ten. The value is kept
 * normalized: the mantissa never ends in a zero digit, and zero always has exponent 0. Addition
 * aligns both mantissas to the smaller exponent. quotient() and squareRoot() scale the mantissa by
 * a power of ten until the integer result carries more digits than a NUMBER keeps, then round
 * through toNumberPrecision(), which uses dropDigits() just as rounded() does. fromInt64() and
 * toInt64() move 64-bit values in and out as the bytes of their magnitude.
 */
#include "Decimal.h"

#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace tarnwick::oracle::sqlite {
namespace {

// 10^n as a big integer; callers pass non-negative differences of exponents or digit counts.
mpz_class power10(unsigned long n) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, n);
    return p;
}

// GMP takes and gives `long`, which is 32 bits on Windows: a 64-bit value
// passes as its magnitude's bytes instead.
mpz_class fromInt64(std::int64_t value) {
    // Negating in unsigned arithmetic gives the magnitude of INT64_MIN (2^63) without signed
    // overflow.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    mpz_class m;
    // One 8-byte word, least significant word first, in the machine's native byte order.
    mpz_import(m.get_mpz_t(), 1, -1, sizeof magnitude, 0, 0, &magnitude);
    return value < 0 ? mpz_class(-m) : m;
}

std::optional<std::int64_t> toInt64(const mpz_class& m) {
    // More than 64 bits of magnitude cannot be an int64, whatever the sign.
    if (mpz_sizeinbase(m.get_mpz_t(), 2) > 64)
        return std::nullopt;
    std::uint64_t magnitude = 0;
    mpz_export(&magnitude, nullptr, -1, sizeof magnitude, 0, 0, m.get_mpz_t());
    constexpr std::uint64_t Limit = std::uint64_t{1} << 63; // |INT64_MIN|
    // Negative values reach down to -2^63, which is taken from min() because 2^63 itself does not
    // fit an int64; positive values stop at 2^63 - 1.
    if (sgn(m) < 0) {
        if (magnitude > Limit)
            return std::nullopt;
        return magnitude == Limit ? std::numeric_limits<std::int64_t>::min()
                                  : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude >= Limit)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

long digitCount(const mpz_class& m) {
    if (m == 0)
        return 0;
    // mpz_sizeinbase may be one too large for base 10.
    long n = static_cast<long>(mpz_sizeinbase(m.get_mpz_t(), 10));
    mpz_class a = abs(m);
    // Example: for 99 the estimate may be 3; 99 < 10^2, so the count drops to 2.
    if (a < power10(static_cast<unsigned long>(n - 1)))
        --n;
    return n;
}

} // namespace

Decimal::Decimal(mpz_class mantissa, long exponent)
    : mantissa_(std::move(mantissa)), exponent_(exponent) {
    normalize();
}

// Moves trailing zero digits into the exponent so each value has one form: 1200 becomes 12e2.
// toInt64() relies on this, since a negative exponent then always means a fraction.
void Decimal::normalize() {
    if (mantissa_ == 0) {
        exponent_ = 0;
        return;
    }
    while (mpz_divisible_ui_p(mantissa_.get_mpz_t(), 10)) {
        mantissa_ /= 10;
        ++exponent_;
    }
}

Decimal Decimal::fromInt(std::int64_t value) {
    return Decimal(fromInt64(value), 0);
}

// Non-finite and zero doubles both become zero.
Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value) || value == 0)
        return Decimal();
    // The 15 significant digits the engine shows of a double.
    char text[40];
    // Scientific form with 14 digits after the point; parse() reads this text, so its result is
    // dereferenced directly.
    auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
    return *parse(std::string_view(text, static_cast<size_t>(end - text)));
}

// Accepts an optional sign, digits with at most one point, and an optional exponent of magnitude
// at most 100000; the whole trimmed text must match. Leading zeros are not stored, and each digit
// after the point lowers the exponent: "0.05" gives digits "5" with exponent -2.
std::optional<Decimal> Decimal::parse(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::string digits;
    long exponent = 0;
    bool point = false;
    size_t k = 0;
    for (; k < text.size(); ++k) {
        char c = text[k];
        if (c >= '0' && c <= '9') {
            if (!(digits.empty() && c == '0'))
                digits += c;
            if (point)
                --exponent;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // k counts the characters read, so empty text or a lone "." has no digit and is rejected.
    bool anyDigit = k > (point ? 1u : 0u);
    if (!anyDigit)
        return std::nullopt;
    if (k < text.size()) {
        if (text[k] != 'e' && text[k] != 'E')
            return std::nullopt;
        std::string_view rest = text.substr(k + 1);
        if (!rest.empty() && rest[0] == '+')
            rest.remove_prefix(1);
        long e = 0;
        auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), e);
        if (rest.empty() || ec != std::errc() || p != rest.data() + rest.size() ||
            std::labs(e) > 100000)
            return std::nullopt;
        exponent += e;
    }
    // All-zero input such as "000" leaves digits empty and yields zero.
    mpz_class m = digits.empty() ? mpz_class(0) : mpz_class(digits, 10);
    if (negative)
        m = -m;
    return Decimal(m, exponent);
}

Decimal Decimal::operator+(const Decimal& other) const {
    if (mantissa_ == 0)
        return other;
    if (other.mantissa_ == 0)
        return *this;
    // Scales both mantissas to the smaller exponent: 1.5 + 2 is 15e-1 + 20e-1 = 35e-1.
    long low = std::min(exponent_, other.exponent_);
    mpz_class a = mantissa_ * power10(static_cast<unsigned long>(exponent_ - low));
    mpz_class b = other.mantissa_ * power10(static_cast<unsigned long>(other.exponent_ - low));
    return Decimal(a + b, low);
}

Decimal Decimal::operator-() const {
    return Decimal(-mantissa_, exponent_);
}

Decimal Decimal::operator-(const Decimal& other) const {
    return *this + (-other);
}

Decimal Decimal::operator*(const Decimal& other) const {
    return Decimal(mantissa_ * other.mantissa_, exponent_ + other.exponent_);
}

// Long division on integers. The dividend mantissa is multiplied by 10^shift so the truncated
// integer quotient has at least 42 digits. The exponent then absorbs the shift, and the result is
// rounded to 39 or 40 digits.
std::optional<Decimal> Decimal::quotient(const Decimal& divisor) const {
    if (divisor.mantissa_ == 0)
        return std::nullopt;
    if (mantissa_ == 0)
        return Decimal();
    // Enough digits that the one after the 40th is exact.
    long shift = std::max(0L, 42 + digitCount(divisor.mantissa_) - digitCount(mantissa_));
    mpz_class scaled = mantissa_ * power10(static_cast<unsigned long>(shift));
    mpz_class q;
    mpz_tdiv_q(q.get_mpz_t(), scaled.get_mpz_t(), divisor.mantissa_.get_mpz_t());
    return Decimal(q, exponent_ - divisor.exponent_ - shift).toNumberPrecision();
}

std::optional<Decimal> Decimal::squareRoot() const {
    if (mantissa_ < 0)
        return std::nullopt;
    if (mantissa_ == 0)
        return Decimal();
    // An even exponent, and 84 digits or more under the root.
    long shift = std::max(0L, 84 - digitCount(mantissa_));
    // The root halves the exponent, so exponent minus shift must be even; one more factor of ten
    // fixes the parity. Example: 2e1 has one digit, so shift is 83, the exponent becomes -82, and
    // the root's exponent is -41.
    if ((exponent_ - shift) % 2 != 0)
        ++shift;
    mpz_class scaled = mantissa_ * power10(static_cast<unsigned long>(shift));
    mpz_class root;
    // The floor of the root, with at least 42 digits, before rounding to NUMBER precision.
    mpz_sqrt(root.get_mpz_t(), scaled.get_mpz_t());
    return Decimal(root, (exponent_ - shift) / 2).toNumberPrecision();
}

long Decimal::leadingPower() const {
    // Example: 12.5 is 125e-1 with three digits, so the leading digit stands at 10^(3 - 1 - 1) =
    // 10^1.
    return mantissa_ == 0 ? 0 : digitCount(mantissa_) + exponent_ - 1;
}

int Decimal::significantDigits() const {
    return static_cast<int>(digitCount(mantissa_));
}

// Divides by 10^drop and lets the remainder decide the rounding; the remainder carries the
// mantissa's sign because the division truncates toward zero. Dropping more than one digit past
// the count always gives zero. Dropping exactly the count can round up: 5 with drop 1 gives q 0
// and remainder 5, and 10 >= 10, so q becomes 1 at exponent 1.
Decimal Decimal::dropDigits(long drop, bool truncate) const {
    if (drop <= 0)
        return *this;
    long n = digitCount(mantissa_);
    if (drop > n + 1)
        return Decimal();
    mpz_class scale = power10(static_cast<unsigned long>(drop));
    mpz_class q, r;
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), mantissa_.get_mpz_t(), scale.get_mpz_t());
    if (!truncate && abs(r) * 2 >= scale)
        q += sgn(mantissa_);
    return Decimal(q, exponent_ + drop);
}

Decimal Decimal::rounded(int places, bool truncate) const {
    // places counts decimals while the exponent counts the other way: 12.345 (12345e-3) at 2
    // places drops 1 digit, giving 1234 remainder 5, so 1235e-2 = 12.35.
    return dropDigits(-static_cast<long>(places) - exponent_, truncate);
}

Decimal Decimal::toNumberPrecision() const {
    if (mantissa_ == 0)
        return *this;
    long lead = leadingPower();
    // For a negative odd lead the remainder is -1, which is still nonzero. So 1/3 (lead -1) keeps
    // 40 digits and 10/3 (lead 0) keeps 39.
    long keep = (lead % 2 != 0) ? 40 : 39;
    Decimal r = dropDigits(digitCount(mantissa_) - keep, false);
    // A carry (9.99… to 10) may move the leading digit to the other parity;
    // the carried value has a single digit, so nothing more is lost.
    return r;
}

int Decimal::compare(const Decimal& other) const {
    // The sign of the exact difference: -1, 0 or 1.
    return sgn((*this - other).mantissa_);
}

std::optional<std::int64_t> Decimal::toInt64() const {
    // After normalize() a negative exponent means a fraction, and an exponent past 18 puts the
    // value at 10^19 or more, beyond int64.
    if (exponent_ < 0 || exponent_ > 18)
        return std::nullopt;
    return sqlite::toInt64(mantissa_ * power10(static_cast<unsigned long>(exponent_)));
}

double Decimal::toDouble() const {
    // Mantissa and exponent as text such as "125e-1", which strtod converts to the nearest double.
    std::string s = mantissa_.get_str(10) + "e" + std::to_string(exponent_);
    return std::strtod(s.c_str(), nullptr);
}

std::string Decimal::digits() const {
    return mantissa_ == 0 ? std::string() : mpz_class(abs(mantissa_)).get_str(10);
}

long Decimal::point() const {
    // The point for 0.DIGITS * 10^point: 12.5 gives 3 - 1 = 2.
    return digitCount(mantissa_) + exponent_;
}

std::string Decimal::text() const {
    if (mantissa_ == 0)
        return "0";
    return text(digits(), point(), mantissa_ < 0);
}

std::string Decimal::text(std::string_view digits, long point, bool negative) {
    std::string out;
    appendNumberDigits(digits, point, negative, ZeroBeforePoint::Omitted, out);
    return out;
}

} // namespace tarnwick::oracle::sqlite
