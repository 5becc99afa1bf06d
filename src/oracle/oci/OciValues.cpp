#include "OciValues.h"

#include "ColumnDefines.h"
#include "NumberText.h"
#include "Value.h"

#include <charconv>
#include <cmath>

namespace tarnwick::oracle::oci {

namespace {

void appendTwo(int value, std::string& out) {
    const char two[2] = {char('0' + value / 10), char('0' + value % 10)};
    out.append(two, 2);
}

} // namespace

void appendNumberText(std::string_view vnu, std::string& out) {
    if (vnu.empty() || static_cast<unsigned char>(vnu[0]) + 1u > vnu.size() || vnu[0] == 0) {
        out += '?';
        return;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(vnu.data()) + 1;
    const int n = static_cast<unsigned char>(vnu[0]);
    if (n == 1 && b[0] == 0x80) {
        out += '0';
        return;
    }
    if (n == 1 && b[0] == 0x00) {
        out += "-~"; // negative infinity, as the server writes it
        return;
    }
    if (n == 2 && b[0] == 0xFF && b[1] == 0x65) {
        out += '~';
        return;
    }
    const bool positive = (b[0] & 0x80) != 0;
    const int exponent = (positive ? (b[0] & 0x7F) : (~b[0] & 0x7F)) - 65;
    // At most 20 base-100 digits: 40 decimal digits, on the stack.
    char buffer[48];
    size_t count = 0;
    for (int i = 1; i < n && count + 2 <= sizeof buffer; ++i) {
        if (!positive && b[i] == 102)
            break;
        const int pair = positive ? b[i] - 1 : 101 - b[i];
        if (pair < 0 || pair > 99) {
            out += '?';
            return;
        }
        buffer[count++] = char('0' + pair / 10);
        buffer[count++] = char('0' + pair % 10);
    }
    // The value is 0.DIGITS times ten to the power `point`.
    int point = (exponent + 1) * 2;
    size_t first = 0;
    while (first < count && buffer[first] == '0')
        ++first;
    if (first == count) {
        out += '0';
        return;
    }
    while (buffer[count - 1] == '0')
        --count;
    point -= static_cast<int>(first);
    const std::string_view digits(buffer + first, count - first);
    appendNumberDigits(digits, point, !positive, ZeroBeforePoint::Written, out);
}

void appendDateText(std::string_view dat, std::string& out) {
    if (dat.size() < 7) {
        out += '?';
        return;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(dat.data());
    int year = (b[0] - 100) * 100 + (b[1] - 100);
    if (year < 0)
        out += '-';
    year = year < 0 ? -year : year;
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, year);
    for (auto width = end - text; width < 4; ++width)
        out += '0';
    out.append(text, end);
    const int parts[] = {b[2], b[3], b[4] - 1, b[5] - 1, b[6] - 1};
    const char separators[] = {'-', '-', ' ', ':', ':'};
    for (int i = 0; i < 5; ++i) {
        out += separators[i];
        const int value = parts[i] < 0 ? 0 : parts[i] % 100;
        appendTwo(value, out);
    }
}

namespace {

// Shortest text of a float or double, with "E" and a signed exponent.
template <typename Real> void appendRealText(Real value, std::string& out) {
    if (std::isnan(value)) {
        out += "Nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Inf" : "Inf";
        return;
    }
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    for (char* p = text; p != end; ++p) {
        if (*p == 'e') {
            *p = 'E';
            if (p + 1 != end && p[1] != '-' && p[1] != '+') {
                out.append(text, p + 1);
                out += '+';
                out.append(p + 1, end);
                return;
            }
        }
    }
    out.append(text, end);
}

} // namespace

void appendDoubleText(double value, std::string& out) {
    appendRealText(value, out);
}

void appendFloatText(float value, std::string& out) {
    appendRealText(value, out);
}

int typeCodeOf(ub2 dataType, int /*precision*/, int scale) {
    return columnDefineFor(dataType, 0, scale, false).typeCode;
}

} // namespace tarnwick::oracle::oci
