#pragma once
// Oracle's text of a number given by its decimal digits, which both engines
// write: the value 0.DIGITS times ten to the power `point` (digits without
// leading or trailing zeros; none stands for zero), negative or not.
// Positional while the point stays within 40 digits ("123.45", "1000",
// ".00012"), else with a two-digit or longer exponent ("1.5E+45", "1E-41").
// A value below one is written with a "0" before the point when
// `zeroBeforePoint` says so ("0.5", as the client library gives a NUMBER)
// and without it otherwise (".5", as TO_CHAR writes it).
// Pure function; any thread.
#include <string>
#include <string_view>

namespace tarnwick::oracle {

enum class ZeroBeforePoint { Written, Omitted };

void appendNumberDigits(std::string_view digits, long point, bool negative, ZeroBeforePoint zero,
                        std::string& out);

} // namespace tarnwick::oracle
