#include "Placeholders.h"

#include "Cp932.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::oracle::oci {

std::vector<int> placeholderNumbers(std::string_view s) {
    std::vector<int> numbers;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '\'' || b == '"') {
            // A literal or quoted name; a doubled quote stays inside.
            for (++i; i < n; ++i) {
                if (cp932::isLeadByte(static_cast<unsigned char>(s[i]))) {
                    ++i;
                    continue;
                }
                if (s[i] == static_cast<char>(b)) {
                    if (i + 1 < n && s[i + 1] == static_cast<char>(b)) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            ++i;
        } else if (b == '-' && i + 1 < n && s[i + 1] == '-') {
            const size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? n : end + 1;
        } else if (b == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
        } else if (b == ':' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            size_t end = i + 1;
            int number = 0;
            while (end < n && std::isdigit(static_cast<unsigned char>(s[end])) && number < 100000)
                number = number * 10 + (s[end++] - '0');
            const bool word =
                end < n && (std::isalpha(static_cast<unsigned char>(s[end])) || s[end] == '_');
            if (!word)
                numbers.push_back(number);
            i = end;
        } else {
            i += cp932::isLeadByte(b) && i + 1 < n ? 2 : 1;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace tarnwick::oracle::oci
