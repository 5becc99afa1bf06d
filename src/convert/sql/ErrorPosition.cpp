#include "ErrorPosition.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tarnwick::oracle {

namespace {

bool isSeparator(char c) {
    return TokenSeparators.find(c) != std::string_view::npos;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::size_t errorTokenLength(std::string_view text, std::int64_t start) {
    if (start < 0 || static_cast<std::uint64_t>(start) >= text.size())
        return 0;
    const auto first = text.begin() + static_cast<std::ptrdiff_t>(start);
    return static_cast<std::size_t>(std::find_if(first, text.end(), isSeparator) - first);
}

TokenSelection errorTokenSelection(std::string_view text, std::int64_t start) {
    if (start < 0)
        return {0, 0};
    const std::size_t at = std::min<std::uint64_t>(static_cast<std::uint64_t>(start), text.size());
    return {at, errorTokenLength(text, start)};
}

std::int32_t ParseErrorColumn(std::string_view errorText) {
    constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    int runs = 0;
    std::size_t i = 0;
    while (i < errorText.size()) {
        if (!isDigit(errorText[i])) {
            ++i;
            continue;
        }
        if (++runs < 3) {
            while (i < errorText.size() && isDigit(errorText[i]))
                ++i;
            continue;
        }
        std::int64_t value = 0;
        for (; i < errorText.size() && isDigit(errorText[i]); ++i)
            value = std::min(Max, value * 10 + (errorText[i] - '0'));
        return static_cast<std::int32_t>(value);
    }
    throw std::invalid_argument("エラーメッセージに桁位置がありません");
}

} // namespace tarnwick::oracle
