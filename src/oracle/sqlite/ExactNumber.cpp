#include "ExactNumber.h"

#include <cmath>

namespace tarnwick::oracle::sqlite {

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
    if (!std::isfinite(a.value()) || !std::isfinite(b.value()))
        return Number{false, 0, subtract ? a.value() - b.value() : a.value() + b.value()};
    Decimal x = decimalOf(a);
    Decimal y = decimalOf(b);
    return numberOfDecimal(subtract ? x - y : x + y);
}

std::optional<Number> exactProduct(const Number& a, const Number& b) {
    if (!std::isfinite(a.value()) || !std::isfinite(b.value()))
        return Number{false, 0, a.value() * b.value()};
    return numberOfDecimal(decimalOf(a) * decimalOf(b));
}

std::optional<Number> exactQuotient(const Number& a, const Number& b) {
    if (!std::isfinite(a.value()) || !std::isfinite(b.value()))
        return Number{false, 0, a.value() / b.value()};
    auto q = decimalOf(a).quotient(decimalOf(b));
    if (!q)
        return std::nullopt;
    return numberOfDecimal(*q);
}

std::string tooManyDigitsMessage(std::string_view what) {
    return "組み込みエンジンは有効数字15桁を超える" + std::string(what) +
           "を扱えません（Oracle は38桁まで正確に計算します）。";
}

} // namespace tarnwick::oracle::sqlite
