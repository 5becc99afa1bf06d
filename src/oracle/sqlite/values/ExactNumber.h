#pragma once
// The engine holds a number as a 64-bit integer, a double, or (LongNumbers.h)
// a double standing for a longer exact value; Oracle keeps up to 38-40
// significant digits. The arithmetic is exact and then rounded as Oracle
// rounds a NUMBER (Decimal.h):
// - significantDigits(): the digits of a number's text without leading and
//   trailing zeros (of the mantissa, before any exponent);
// - fitsExactly(): whether a double or a 64-bit integer holds the number in
//   `text` exactly: a whole number within 64 bits, or at most ExactDigits
//   significant digits;
// - exactSum() / exactProduct() / exactQuotient(): a + b (a - b when
//   `subtract`), a * b and a / b on the decimal values (a double stands for
//   its 15-digit decimal, as it is shown); the quotient is nullopt for a
//   zero divisor. Infinite values keep double arithmetic.
// Pure functions; any thread.
#include "Decimal.h"
#include "Number.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::oracle::sqlite {

constexpr int ExactDigits = 15;

int significantDigits(std::string_view numberText);
bool fitsExactly(std::string_view numberText);

Number exactSum(const Number& a, const Number& b, bool subtract);
Number exactProduct(const Number& a, const Number& b);
std::optional<Number> exactQuotient(const Number& a, const Number& b);

// A number as an exact decimal (a double as its 15 digits), and back:
// rounded to Oracle's NUMBER precision, an integer when whole within 64
// bits, else a double, with longText when a double cannot hold it.
Decimal decimalOf(const Number& n);
Number numberOfDecimal(const Decimal& exact);

// A number without longText as |mantissa| * 10^exponent: an integer as it
// is, a double as the 15 digits it is shown with; false for the most
// negative integer, zero, infinities and NaN as doubles.
bool splitShort(const Number& n, std::uint64_t& mantissa, int& exponent, bool& negative);

// "組み込みエンジンは有効数字15桁を超える…": the refusal of a value or result
// the engine cannot hold exactly; `what` names it.
std::string tooManyDigitsMessage(std::string_view what);

} // namespace tarnwick::oracle::sqlite
