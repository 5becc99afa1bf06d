#pragma once
// A number as the engine holds it: a 64-bit integer, a double, or a double
// standing for a longer exact value whose Oracle text is kept beside it
// (LongNumbers.h keeps such values while SQLite passes the double on).
// Value; any thread.
#include <cstdint>
#include <string>

namespace tarnwick::oracle::sqlite {

struct Number {
    Number() = default;
    Number(bool isIntegral, std::int64_t whole, double value, std::string exactText = {})
        : integral(isIntegral), integer(whole), real(value), longText(std::move(exactText)) {}
    bool integral = true;
    std::int64_t integer = 0;
    double real = 0;
    // Oracle's text of the exact value when it has more significant digits
    // than a double keeps (`real` is then the double nearest to it).
    std::string longText;
    double value() const { return integral ? static_cast<double>(integer) : real; }
};

} // namespace tarnwick::oracle::sqlite
