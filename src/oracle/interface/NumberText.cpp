#include "NumberText.h"

namespace tarnwick::oracle {

namespace {

// Digits beyond which a number is written with an exponent.
constexpr long PlainDigits = 40;

} // namespace

void appendNumberDigits(std::string_view digits, long point, bool negative, ZeroBeforePoint zero,
                        std::string& out) {
    if (digits.empty()) {
        out += '0';
        return;
    }
    const long length = static_cast<long>(digits.size());
    if (negative)
        out += '-';
    if (point > PlainDigits || point < -PlainDigits) {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits.substr(1));
        }
        const long e = point - 1;
        out += e < 0 ? "E-" : "E+";
        const long magnitude = e < 0 ? -e : e;
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    } else if (point <= 0) {
        out += zero == ZeroBeforePoint::Written ? "0." : ".";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (point >= length) {
        out += digits;
        out.append(static_cast<size_t>(point - length), '0');
    } else {
        out.append(digits.substr(0, static_cast<size_t>(point)));
        out += '.';
        out.append(digits.substr(static_cast<size_t>(point)));
    }
}

} // namespace tarnwick::oracle
