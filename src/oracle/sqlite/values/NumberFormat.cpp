/*
 * Converts between doubles and text as Oracle shows numbers. writeNumberText() prints at most 15
 * significant digits, positionally when that takes at most 40 characters, else in a form like
 * "1.5E+50". formatNumber() reads a TO_CHAR-style model once into a sign style, a currency,
 * integer slots with group separators, and fraction digits, then lays the rounded digits into the
 * slots from the right. parseNumber() strips what a model adds and checks the integer digits
 * against the model's slots. It then reads the rest as strict number text: an int64 when written
 * without point or exponent and in range, else a double.
 */
#include "NumberFormat.h"

#include "Cp932Bytes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarnwick::oracle::sqlite {
namespace {

constexpr int MaxDigits = 15;
constexpr size_t MaxPositional = 40;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void invalidNumber(std::string_view text) {
    throw NumberFormatError("数値が無効です: \"" + std::string(text) + "\" (invalid number)。");
}

[[noreturn]] void badModel(std::string_view model) {
    throw NumberFormatError("数値の書式が正しくありません: \"" + std::string(model) + "\"。");
}

} // namespace

char* writeNumberText(char* out, double value) {
    char* o = out;
    // Zero prints "0", NaN "NaN", and infinities "~" or "-~".
    if (value == 0 || !std::isfinite(value)) {
        if (std::isnan(value))
            return std::strcpy(out, "NaN") + 3;
        if (std::isinf(value))
            return std::strcpy(out, value < 0 ? "-~" : "~") + (value < 0 ? 2 : 1);
        *o++ = '0';
        return o;
    }
    // Significant digits and the decimal exponent of the first one.
    char sci[40];
    // The shortest form that reads back as the same double; beyond 15 digits it is redone, rounded
    // to 15 with %.14e.
    char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    char* e = std::find(sci, end, 'e');
    if (std::count_if(sci, e, isDigit) > MaxDigits) {
        int n = std::snprintf(sci, sizeof sci, "%.*e", MaxDigits - 1, value);
        end = sci + n;
        e = std::find(sci, end, 'e');
    }
    int exponent = 0;
    // from_chars does not take '+', so the exponent's plus sign is skipped.
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    char digits[24];
    size_t count = 0;
    for (char* p = sci; p < e; ++p)
        if (isDigit(*p))
            digits[count++] = *p;
    // Trailing zeros go, keeping at least one digit.
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (value < 0)
        *o++ = '-';
    // Characters without the sign. For exponent 0 or more: the larger of the digit count and the
    // integer width, plus one for a point when digits pass the integer part. For a negative
    // exponent: a point, -exponent-1 zeros and the digits. Example: 1e50 has one digit and
    // exponent 50, so 51 characters.
    size_t length = exponent >= 0 ? std::max(count, static_cast<size_t>(exponent) + 1) +
                                        (count > static_cast<size_t>(exponent) + 1)
                                  : 1 + static_cast<size_t>(-exponent - 1) + count;
    if (length > MaxPositional) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, count - 1);
            o += count - 1;
        }
        // The exponent takes at least two digits; 1e-45 would need 46 characters and prints as
        // "1E-45".
        return o + std::snprintf(o, 8, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    }
    // 0.05 has digit 5 and exponent -2, and prints as ".05" with no zero before the point.
    if (exponent < 0) {
        *o++ = '.';
        for (int k = 0; k < -exponent - 1; ++k)
            *o++ = '0';
        std::memcpy(o, digits, count);
        return o + count;
    }
    // 1234.5 has digits 12345 and exponent 3, so four integer digits then ".5"; 1e20 pads with
    // zeros to 21 digits.
    auto integral = static_cast<size_t>(exponent) + 1;
    for (size_t k = 0; k < integral; ++k)
        *o++ = k < count ? digits[k] : '0';
    if (count > integral) {
        *o++ = '.';
        std::memcpy(o, digits + integral, count - integral);
        o += count - integral;
    }
    return o;
}

std::string numberText(double value) {
    char buf[48];
    return std::string(buf, writeNumberText(buf, value));
}

std::string formatNumber(double value, std::string_view model) {
    std::string m;
    // The model is matched in uppercase. FM removes the blank for a positive default sign, trims
    // fraction zeros down to the last '0' decimal, and trims the outer padding.
    for (char c : model)
        m += cp932::upperAscii(c);
    bool fill = false;
    if (m.starts_with("FM")) {
        fill = true;
        m.erase(0, 2);
    }
    enum class Sign { Default, LeadingS, TrailingS, Minus, Brackets } sign = Sign::Default;
    // Only one sign element is taken: a leading S, else a trailing S, MI or PR. A model with S at
    // both ends keeps the leading one, and the trailing S then fails as a bad model.
    if (m.starts_with("S")) {
        sign = Sign::LeadingS;
        m.erase(0, 1);
    } else if (m.ends_with("S")) {
        sign = Sign::TrailingS;
        m.pop_back();
    } else if (m.ends_with("MI")) {
        sign = Sign::Minus;
        m.resize(m.size() - 2);
    } else if (m.ends_with("PR")) {
        sign = Sign::Brackets;
        m.resize(m.size() - 2);
    }
    // Integer and fraction sections of the digits, group separators in the
    // first, a currency symbol in front.
    std::string currency;
    std::string integral;
    int fractionDigits = 0;
    int fractionZeros = 0; // "0" decimals kept under FM
    bool point = false;
    for (size_t k = 0; k < m.size(); ++k) {
        char c = m[k];
        // $ or L is allowed once, before any digit slot or point; L prints as the full-width yen
        // sign.
        if (c == '$' || c == 'L') {
            if (!currency.empty() || !integral.empty() || point)
                badModel(model);
            currency = c == '$' ? "$" : "￥";
        } else if (c == '9' || c == '0') {
            if (point) {
                ++fractionDigits;
                if (c == '0')
                    fractionZeros = fractionDigits;
            } else {
                integral += c;
            }
        } else if ((c == ',' || c == 'G') && !point) {
            if (integral.empty())
                badModel(model);
            integral += ',';
        } else if ((c == '.' || c == 'D') && !point) {
            point = true;
        } else {
            badModel(model);
        }
    }
    bool negative = value < 0;
    char buf[400];
    // Infinite values, NaN, and magnitudes from 1e300 up are refused as invalid numbers.
    if (!std::isfinite(value) || std::fabs(value) >= 1e300)
        invalidNumber(model);
    // printf rounds the magnitude to the model's decimals; the sign is handled separately.
    std::snprintf(buf, sizeof buf, "%.*f", fractionDigits, std::fabs(value));
    std::string_view text(buf);
    size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string fraction(dot == std::string_view::npos ? "" : text.substr(dot + 1));
    // A zero integer part counts as no digits, so a "0" appears only where the model asks for it.
    if (whole == "0")
        whole = {};
    // A negative value that rounds to zero, such as -0.004 with 9.99, loses its minus sign.
    if (whole.empty() && fraction.find_first_not_of('0') == std::string::npos)
        negative = false; // rounded to zero
    size_t slots = 0;
    for (char c : integral)
        slots += c != ',';
    // The width of the overflow result: the model's slots and separators, the point and decimals,
    // the currency's bytes, and the sign's one or two positions (the default sign takes one
    // blank).
    size_t width = integral.size() + (point ? 1 + static_cast<size_t>(fractionDigits) : 0) +
                   currency.size() + (sign == Sign::Default ? 1 : 0) +
                   (sign == Sign::LeadingS || sign == Sign::TrailingS ? 1 : 0) +
                   (sign == Sign::Minus ? 1 : 0) + (sign == Sign::Brackets ? 2 : 0);
    // Too many integer digits fill the width with '#': 1234 with model 99 gives "###".
    if (whole.size() > slots)
        return std::string(width, '#');
    // The integer section from the right: digits, then zeros where a "0"
    // (or anything right of the leftmost "0") asks for them, else blanks.
    size_t leftmostZero = integral.find('0');
    // A value with no integer part and no decimals, such as 0 or 0.3 with model 999, still shows
    // one zero.
    bool zeroShown = whole.empty() && fractionDigits == 0;
    std::string body(integral.size(), ' ');
    size_t digit = whole.size();
    bool printed = false;
    for (size_t k = integral.size(); k-- > 0;) {
        char c = integral[k];
        if (c == ',') {
            // A separator prints only when a digit already stands to its right, and either digits
            // remain to place or a zero fill reaches it from the left. So 1234 with 9,999 is
            // "1,234", while 12 with 9,999 leaves the separator blank.
            body[k] =
                printed && (digit > 0 || (leftmostZero != std::string::npos && k > leftmostZero))
                    ? ','
                    : ' ';
            continue;
        }
        if (digit > 0) {
            body[k] = whole[--digit];
            printed = true;
        } else if (leftmostZero != std::string::npos && k >= leftmostZero) {
            body[k] = '0';
            printed = true;
        } else if (zeroShown) {
            body[k] = '0';
            zeroShown = false;
            printed = true;
        }
    }
    if (point) {
        // Under FM trailing zeros go, but not past the model's last '0' decimal.
        if (fill)
            while (static_cast<int>(fraction.size()) > fractionZeros && !fraction.empty() &&
                   fraction.back() == '0')
                fraction.pop_back();
        body += '.';
        body += fraction;
    }
    size_t first = body.find_first_not_of(' ');
    if (first == std::string::npos)
        first = body.size();
    std::string lead = currency;
    switch (sign) {
    case Sign::Default:
        lead = (negative ? "-" : " ") + lead;
        // Positive values under FM get no blank sign position.
        if (!negative && fill)
            lead = currency;
        break;
    case Sign::LeadingS:
        lead = (negative ? "-" : "+") + lead;
        break;
    case Sign::Brackets:
        lead = (negative ? "<" : " ") + lead;
        break;
    default:
        break;
    }
    // The sign and currency go just before the first printed character, so -12 with 9999 reads "
    // -12".
    std::string out = body.substr(0, first) + lead + body.substr(first);
    switch (sign) {
    case Sign::TrailingS:
        out += negative ? '-' : '+';
        break;
    case Sign::Minus:
        out += negative ? '-' : ' ';
        break;
    case Sign::Brackets:
        out += negative ? '>' : ' ';
        break;
    default:
        break;
    }
    // FM trims the padding on both ends.
    if (fill) {
        size_t a = out.find_first_not_of(' ');
        size_t b = out.find_last_not_of(' ');
        out = a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
    }
    return out;
}

ParsedNumber parseNumber(std::string_view text, std::string_view model) {
    std::string t;
    size_t a = text.find_first_not_of(' ');
    size_t b = text.find_last_not_of(' ');
    std::string_view trimmed =
        a == std::string_view::npos ? std::string_view() : text.substr(a, b - a + 1);
    if (!model.empty()) {
        std::string m;
        for (char c : model)
            if (c != ' ')
                m += cp932::upperAscii(c);
        if (m.starts_with("FM"))
            m.erase(0, 2);
        // Digit slots before the model's point bound the integer digits accepted.
        size_t slots = 0;
        for (size_t k = 0; k < m.size() && m[k] != '.' && m[k] != 'D'; ++k)
            slots += m[k] == '9' || m[k] == '0';
        std::string s(trimmed);
        bool negative = false;
        // Angle brackets mark a negative value under PR. Under MI or S a trailing sign is taken,
        // while a leading sign stays in the text.
        if (m.ends_with("PR") && s.size() >= 2 && s.front() == '<' && s.back() == '>') {
            s = s.substr(1, s.size() - 2);
            negative = true;
        } else if ((m.ends_with("MI") || m.ends_with("S")) && !s.empty() &&
                   (s.back() == '-' || s.back() == '+')) {
            negative = s.back() == '-';
            s.pop_back();
        }
        std::string plain;
        for (size_t k = 0; k < s.size(); ++k) {
            // Group separators and currency signs are dropped wherever they stand; each yen sign
            // is skipped as a whole multi-byte sequence.
            if (s[k] == ',' || s[k] == '$')
                continue;
            if (s.compare(k, 3, "￥") == 0 || s.compare(k, 2, "¥") == 0) {
                k += s.compare(k, 3, "￥") == 0 ? 2 : 1;
                continue;
            }
            plain += s[k];
        }
        size_t integerDigits = 0;
        for (char c : plain) {
            if (c == '.')
                break;
            integerDigits += isDigit(c);
        }
        // A model without integer slots does not limit the digits.
        if (integerDigits > slots && slots > 0)
            invalidNumber(text);
        t = (negative ? "-" : "") + plain;
    } else {
        t = trimmed;
    }
    // sign, digits, point, digits, exponent: all of it.
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t digitsStart = i;
    bool integral = true;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    size_t count = i - digitsStart;
    if (i < t.size() && t[i] == '.') {
        integral = false;
        size_t f = ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        count += i - f;
    }
    // At least one digit is needed, before or after the point; empty text fails here, before t[0]
    // is read.
    if (count == 0)
        invalidNumber(text);
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        integral = false;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t e = i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        if (i == e)
            invalidNumber(text);
    }
    if (i != t.size())
        invalidNumber(text);
    // from_chars does not take '+', so a leading plus is skipped for both conversions.
    const char* start = t.data() + (t[0] == '+');
    if (integral) {
        std::int64_t n = 0;
        auto r = std::from_chars(start, t.data() + t.size(), n);
        // An int64 only when the whole text converts; an overflow falls through to the double.
        if (r.ec == std::errc() && r.ptr == t.data() + t.size())
            return n;
    }
    return std::strtod(start, nullptr);
}

} // namespace tarnwick::oracle::sqlite
