/*
 * Turns Oracle date format models into a list of tokens. formatDate writes each token from a
 * DateTime, and parseDate reads each token from text, so both accept the same models. ISO text is
 * read and written separately, at fixed byte positions. formatDate carries one piece of state
 * across tokens, the fill flag, which each FM flips. parseDate starts from the current year and
 * month and day 1, and only at the end applies AM/PM and checks that the date is valid.
 */
#include "DateFormat.h"

#include "Calendar.h"
#include "Cp932Bytes.h"
#include "LocalTime.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

namespace tarnwick::oracle::sqlite {
namespace {

// Indexed by month - 1; MON writes these and TO_DATE matches three letters against them.
constexpr std::array<const char*, 12> MonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

constexpr std::array<const char*, 12> MonthFullNames = {
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Indexed by dayOfWeek (0 is Sunday); DY takes the first three letters.
constexpr std::array<const char*, 7> DayNames = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                                 "THURSDAY", "FRIDAY", "SATURDAY"};

int daysIn(int year, int month) {
    return daysInMonth(year, month);
}

// The month is tested first so that daysIn is never called with a month outside 1..12, which would
// index outside its table.
bool valid(const DateTime& d) {
    if (d.month < 1 || d.month > 12)
        return false;
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= daysIn(d.year, d.month) && d.hour >= 0 && d.hour < 24 && d.minute >= 0 &&
           d.minute < 60 && d.second >= 0 && d.second < 60;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Any of these in a model becomes a Separator token; in parseDate, any non-alphanumeric byte
// matches one.
bool isSeparator(char c) {
    return c == '/' || c == '-' || c == ':' || c == ' ' || c == '.' || c == ',' || c == ';';
}

enum class Element {
    Year4,
    Year2,
    Round2,
    Month,
    MonthName,
    MonthFullName,
    Day,
    DayOfYear,
    DayOfWeek,
    DayName,
    DayFullName,
    Quarter,
    SecondsOfDay,
    Hour24,
    Hour12,
    Minute,
    Second,
    Meridian,
    FillMode,
    Separator,
    Literal
};

// One element of a model, in the order written.
struct Token {
    Element element;
    std::string text; // separators and literals; names as written in the model
};

// A name in the case the model writes its element: "MON" -> "JAN",
// "Mon" -> "Jan", "mon" -> "jan".
std::string cased(std::string_view upperName, const std::string& written) {
    // The first letter follows the case of the first written letter, and the rest follow the
    // second: "mON" gives "jAN" and "MOn" gives "JAN".
    std::string out(upperName);
    bool firstLower = !written.empty() && written[0] >= 'a' && written[0] <= 'z';
    bool secondLower = written.size() > 1 && written[1] >= 'a' && written[1] <= 'z';
    for (size_t k = 0; k < out.size(); ++k)
        if ((k == 0 && firstLower) || (k > 0 && secondLower))
            out[k] = static_cast<char>(out[k] - 'A' + 'a');
    return out;
}

std::vector<Token> tokenize(std::string_view model) {
    // The first entry that matches wins, so a name comes before any shorter name it begins with:
    // MONTH before MON, DDD before DD before D, SSSSS before SS. RRRR reads like YYYY, and only RR
    // rounds.
    static constexpr std::pair<const char*, Element> names[] = {
        {"YYYY", Element::Year4},
        {"RRRR", Element::Year4},
        {"HH24", Element::Hour24},
        {"HH12", Element::Hour12},
        {"YY", Element::Year2},
        {"RR", Element::Round2},
        {"MONTH", Element::MonthFullName},
        {"MM", Element::Month},
        {"MON", Element::MonthName},
        {"DDD", Element::DayOfYear},
        {"DD", Element::Day},
        {"DAY", Element::DayFullName},
        {"DY", Element::DayName},
        {"D", Element::DayOfWeek},
        {"HH", Element::Hour12},
        {"MI", Element::Minute},
        {"SSSSS", Element::SecondsOfDay},
        {"SS", Element::Second},
        {"AM", Element::Meridian},
        {"PM", Element::Meridian},
        {"FM", Element::FillMode},
        {"Q", Element::Quarter},
    };
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < model.size()) {
        char c = model[i];
        if (isSeparator(c)) {
            tokens.push_back({Element::Separator, std::string(1, c)});
            ++i;
            continue;
        }
        // A quoted run becomes one literal without its quotes; "" gives an empty literal.
        if (c == '"') {
            size_t end = model.find('"', i + 1);
            if (end == std::string_view::npos)
                throw DateFormatError("日付書式の引用符が閉じていません。");
            tokens.push_back({Element::Literal, std::string(model.substr(i + 1, end - i - 1))});
            i = end + 1;
            continue;
        }
        bool matched = false;
        // MON before MM is irrelevant (different second letter); HH24 and HH12
        // come before HH, YYYY before YY by the table's order.
        for (const auto& [name, element] : names) {
            std::string_view n(name);
            // Skips names longer than what is left of the model, so the comparison below never
            // reads past its end.
            if (model.size() - i < n.size())
                continue;
            bool same = true;
            for (size_t k = 0; k < n.size(); ++k)
                same = same && cp932::upperAscii(model[i + k]) == n[k];
            if (same) {
                // Keeps the element as written, so cased() can copy its case into month and day
                // names.
                tokens.push_back({element, std::string(model.substr(i, n.size()))});
                i += n.size();
                matched = true;
                break;
            }
        }
        // Any other byte, such as a digit or a letter that begins no element, rejects the whole
        // model.
        if (!matched)
            throw DateFormatError("日付書式を認識できません: \"" + std::string(model) + "\"");
    }
    return tokens;
}

// With fill on, the number is zero-padded to the width: month 3 gives "03", and after FM it gives
// "3". The width is a minimum and never cuts digits.
void appendNumber(std::string& out, int value, int width, bool fill) {
    char buf[16];
    if (fill)
        std::snprintf(buf, sizeof buf, "%0*d", width, value);
    else
        std::snprintf(buf, sizeof buf, "%d", value);
    out += buf;
}

// A name padded to `width` with blanks unless in fill mode.
void appendName(std::string& out, std::string name, size_t width, bool fill) {
    // MONTH and DAY pad to 9 bytes only while fill is on: "MAY" becomes "MAY" followed by six
    // blanks.
    if (fill && name.size() < width)
        name.append(width - name.size(), ' ');
    out += name;
}

} // namespace

std::optional<DateTime> parseIsoDate(std::string_view t) {
    // Reads a fixed run of digits at a fixed position; a missing or non-digit byte yields -1,
    // which the final check turns into nullopt.
    auto number = [&](size_t at, size_t digits) -> int {
        int v = 0;
        for (size_t k = 0; k < digits; ++k) {
            if (at + k >= t.size() || !isDigit(t[at + k]))
                return -1;
            v = v * 10 + (t[at + k] - '0');
        }
        return v;
    };
    if (t.size() < 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    DateTime d;
    d.year = number(0, 4);
    d.month = number(5, 2);
    d.day = number(8, 2);
    size_t i = 10;
    if (i < t.size() && (t[i] == ' ' || t[i] == 'T')) {
        // The time needs at least six bytes (a separator, HH, ":", MM) after the date.
        if (t.size() < i + 6 || t[i + 3] != ':')
            return std::nullopt;
        d.hour = number(i + 1, 2);
        d.minute = number(i + 4, 2);
        i += 6;
        if (i < t.size() && t[i] == ':') {
            d.second = number(i + 1, 2);
            // Moves past ":SS" even when the seconds were short. A -1 from number, or an index
            // past the end, then fails at the final check.
            i += 3;
            if (i < t.size() && t[i] == '.') {
                ++i;
                // Fraction digits are skipped and dropped; the result has whole seconds.
                while (i < t.size() && isDigit(t[i]))
                    ++i;
            }
        }
        if (i < t.size() && t[i] == 'Z')
            ++i;
    }
    // Besides the -1 markers, valid() rejects impossible values such as a 30th of February or
    // minute 60.
    if (i != t.size() || d.year < 0 || d.month < 0 || d.day < 0 || d.hour < 0 || d.minute < 0 ||
        d.second < 0 || !valid(d))
        return std::nullopt;
    return d;
}

std::string isoText(const DateTime& d) {
    // The buffer is sized first; writeIsoText fills all 19 bytes in place.
    std::string out(19, ' ');
    writeIsoText(d, out.data());
    return out;
}

void writeIsoText(const DateTime& d, char* out) {
    // Written by hand: it runs for every date cell a query returns.
    auto put = [&](size_t at, int value, int digits, char after) {
        // Writes digits right to left from the lowest, so each field takes exactly `digits` bytes.
        // The caller must provide 19 writable bytes; no terminating zero is written.
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            out[at + static_cast<size_t>(k)] = static_cast<char>('0' + value % 10);
        if (after)
            out[at + static_cast<size_t>(digits)] = after;
    };
    put(0, d.year, 4, '-');
    put(5, d.month, 2, '-');
    put(8, d.day, 2, ' ');
    put(11, d.hour, 2, ':');
    put(14, d.minute, 2, ':');
    put(17, d.second, 2, 0);
}

std::string formatDate(const DateTime& d, std::string_view model) {
    std::string out;
    // Padding is on at the start and each FM flips it: with "FMDD-MM" on day 5 of month 3, the
    // result is "5-3". With "FMDDFM-MM", it is "5-03".
    bool fill = true;
    for (const Token& token : tokenize(model)) {
        switch (token.element) {
        case Element::Year4:
            appendNumber(out, d.year, 4, fill);
            break;
        case Element::Year2:
        case Element::Round2:
            appendNumber(out, d.year % 100, 2, fill);
            break;
        case Element::Month:
            appendNumber(out, d.month, 2, fill);
            break;
        case Element::MonthName:
            // MON and DY are never padded; all their names are three letters.
            out += cased(MonthNames[d.month - 1], token.text);
            break;
        case Element::MonthFullName:
            appendName(out, cased(MonthFullNames[d.month - 1], token.text), 9, fill);
            break;
        case Element::Day:
            appendNumber(out, d.day, 2, fill);
            break;
        case Element::DayOfYear:
            appendNumber(out, dayOfYear(d), 3, fill);
            break;
        case Element::DayOfWeek:
            // dayOfWeek counts from 0 on Sunday, so D writes Sunday as 1 and Saturday as 7.
            appendNumber(out, dayOfWeek(d) + 1, 1, fill);
            break;
        case Element::DayName:
            out += cased(std::string_view(DayNames[dayOfWeek(d)]).substr(0, 3), token.text);
            break;
        case Element::DayFullName:
            appendName(out, cased(DayNames[dayOfWeek(d)], token.text), 9, fill);
            break;
        case Element::Quarter:
            appendNumber(out, (d.month - 1) / 3 + 1, 1, fill);
            break;
        case Element::SecondsOfDay:
            appendNumber(out, d.hour * 3600 + d.minute * 60 + d.second, 5, fill);
            break;
        case Element::Hour24:
            appendNumber(out, d.hour, 2, fill);
            break;
        case Element::Hour12:
            // Hours 0 and 12 both show as 12, and hour 13 shows as 1.
            appendNumber(out, d.hour % 12 == 0 ? 12 : d.hour % 12, 2, fill);
            break;
        case Element::Minute:
            appendNumber(out, d.minute, 2, fill);
            break;
        case Element::Second:
            appendNumber(out, d.second, 2, fill);
            break;
        case Element::Meridian:
            // Always upper case, whatever the case of AM or PM in the model.
            out += d.hour < 12 ? "AM" : "PM";
            break;
        case Element::FillMode:
            fill = !fill;
            break;
        case Element::Separator:
        case Element::Literal:
            out += token.text;
            break;
        }
    }
    return out;
}

DateTime parseDate(std::string_view text, std::string_view model) {
    // Fields the model does not set keep these starting values: the current year and month, and
    // day 1.
    DateTime today = now();
    DateTime d;
    d.year = today.year;
    d.month = today.month;
    d.day = 1;
    bool pm = false;
    bool meridian = false;
    size_t i = 0;
    auto fail = [&]() -> DateFormatError {
        return DateFormatError("\"" + std::string(text) + "\" は日付書式 \"" + std::string(model) +
                               "\" に合いません。");
    };
    auto number = [&](size_t maxDigits) {
        // Leading blanks are skipped and up to maxDigits digits are read, so "5" and "05" both fit
        // DD. At least one digit is required.
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t start = i;
        int v = 0;
        while (i < text.size() && i - start < maxDigits && isDigit(text[i]))
            v = v * 10 + (text[i++] - '0');
        if (i == start)
            throw fail();
        return v;
    };
    for (const Token& token : tokenize(model)) {
        switch (token.element) {
        case Element::Year4:
            d.year = number(4);
            break;
        case Element::Year2:
            // YY keeps the current century and replaces only the last two digits.
            d.year = today.year / 100 * 100 + number(2);
            break;
        case Element::Round2: {
            int y = number(2);
            // RR puts 0..49 in the 2000s and 50..99 in the 1900s: 49 gives 2049 and 50 gives 1950.
            d.year = y < 50 ? 2000 + y : 1900 + y;
            break;
        }
        case Element::Month:
            d.month = number(2);
            break;
        case Element::MonthName: {
            bool found = false;
            for (size_t m = 0; m < MonthNames.size() && !found; ++m) {
                std::string_view name(MonthNames[m]);
                // A name matches only its first three letters, case-insensitively, and exactly
                // three bytes are consumed.
                if (text.size() - i >= 3 && cp932::upperAscii(text[i]) == name[0] &&
                    cp932::upperAscii(text[i + 1]) == name[1] &&
                    cp932::upperAscii(text[i + 2]) == name[2]) {
                    d.month = static_cast<int>(m) + 1;
                    i += 3;
                    found = true;
                }
            }
            if (!found)
                throw fail();
            break;
        }
        case Element::MonthFullName: {
            bool found = false;
            for (size_t m = 0; m < MonthFullNames.size() && !found; ++m) {
                std::string_view name(MonthFullNames[m]);
                if (text.size() - i < name.size())
                    continue;
                bool same = true;
                for (size_t k = 0; k < name.size(); ++k)
                    same = same && cp932::upperAscii(text[i + k]) == name[k];
                if (same) {
                    d.month = static_cast<int>(m) + 1;
                    i += name.size();
                    found = true;
                }
            }
            if (!found)
                throw fail();
            break;
        }
        case Element::Day:
            d.day = number(2);
            break;
        case Element::DayName:
        // Letters are consumed up to the first non-letter; the name does not change d.
        case Element::DayFullName: // a weekday name is read over and not checked
            while (i < text.size() && cp932::upperAscii(text[i]) >= 'A' &&
                   cp932::upperAscii(text[i]) <= 'Z')
                ++i;
            break;
        case Element::DayOfWeek:
        case Element::Quarter:
            // One digit is read and discarded.
            number(1);
            break;
        case Element::DayOfYear:
        case Element::SecondsOfDay:
            throw DateFormatError("この日付の書式は TO_DATE では使えません: \"" +
                                  std::string(model) + "\"");
        case Element::Hour24:
            d.hour = number(2);
            break;
        case Element::Hour12: {
            d.hour = number(2);
            meridian = true;
            // The 12-hour value is checked here. It is turned into 0..23 only after every token,
            // so AM or PM may come before or after the hour.
            if (d.hour < 1 || d.hour > 12)
                throw fail();
            break;
        }
        case Element::Minute:
            d.minute = number(2);
            break;
        case Element::Second:
            d.second = number(2);
            break;
        case Element::Meridian: {
            if (text.size() - i < 2 || cp932::upperAscii(text[i + 1]) != 'M' ||
                (cp932::upperAscii(text[i]) != 'A' && cp932::upperAscii(text[i]) != 'P'))
                throw fail();
            pm = cp932::upperAscii(text[i]) == 'P';
            i += 2;
            break;
        }
        case Element::FillMode:
            break;
        case Element::Separator:
            // Any one byte that is not a digit or letter matches any separator. A separator may be
            // missing only when it is a blank and the text has ended; before a digit or letter,
            // even a blank separator fails.
            if (i < text.size() && !isDigit(text[i]) &&
                !(cp932::upperAscii(text[i]) >= 'A' && cp932::upperAscii(text[i]) <= 'Z'))
                ++i;
            else if (i < text.size() || token.text != " ")
                throw fail();
            break;
        case Element::Literal:
            // Quoted text must match byte for byte, with case counting.
            if (text.substr(i, token.text.size()) != token.text)
                throw fail();
            i += token.text.size();
            break;
        }
    }
    // Trailing blanks are allowed; anything else left over means the model ended before the text
    // did.
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i != text.size())
        throw DateFormatError("日付書式が文字列 \"" + std::string(text) +
                              "\" より先に終わっています。");
    if (meridian)
        d.hour = d.hour % 12 + (pm ? 12 : 0);
    // Values read as numbers are checked only here: with the model "DD", day 31 fails in a month
    // of 30 days.
    if (!valid(d))
        throw DateFormatError("\"" + std::string(text) + "\" は正しい日付ではありません。");
    return d;
}

DateTime now() {
    // Takes the wall-clock time through the platform's local-time conversion; tm counts years from
    // 1900 and months from 0.
    const std::tm tm = platform::localTime(std::time(nullptr));
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace tarnwick::oracle::sqlite
