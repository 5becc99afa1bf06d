#pragma once
// The engine holds a number as a 64-bit integer or as a double, which keeps
// 15 significant decimal digits; Oracle keeps up to 38. So that no value
// differs from Oracle's without a word, the engine computes + - * exactly
// and refuses what needs more digits than it keeps:
// - significantDigits(): the digits of a number's text without leading and
//   trailing zeros (of the mantissa, before any exponent);
// - fitsExactly(): whether the engine holds the number in `text` exactly:
//   a whole number within 64 bits, or at most ExactDigits significant
//   digits;
// - exactSum() / exactProduct(): a + b (a - b when `subtract`) and a * b
//   computed on the decimal values (a double stands for its 15-digit
//   decimal, as it is shown), given as an integer when whole and within 64
//   bits, else as the double of the exact result; nullopt when that result
//   has more than ExactDigits significant digits.
// Pure functions; any thread.
#include "FunctionSupport.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::oracle::sqlite {

constexpr int ExactDigits = 15;

int significantDigits(std::string_view numberText);
bool fitsExactly(std::string_view numberText);

std::optional<Number> exactSum(const Number& a, const Number& b, bool subtract);
std::optional<Number> exactProduct(const Number& a, const Number& b);

// "組み込みエンジンは有効数字15桁を超える…": the refusal of a value or result
// the engine cannot hold exactly; `what` names it.
std::string tooManyDigitsMessage(std::string_view what);

} // namespace tarnwick::oracle::sqlite
