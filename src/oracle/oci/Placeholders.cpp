#include "Placeholders.h"

#include "Cp932.h"
#include "StatementScan.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::oracle::oci {

std::vector<int> placeholderNumbers(std::string_view s, bool shiftJis) {
    std::vector<int> numbers;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (const size_t next = skipLiteralOrComment(s, i, shiftJis); next != i) {
            i = next;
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
            i += takesNextByte(b, shiftJis) && i + 1 < n ? 2 : 1;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace tarnwick::oracle::oci
