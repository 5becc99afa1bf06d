/*
 * Oracle's date functions on DateTime: adding days or months, differences in days and months,
 * LAST_DAY, NEXT_DAY, and TRUNC and ROUND by format. Most of them work on Calendar's count of
 * seconds and convert back with fromSeconds. Results outside years 1..9999 throw DateFormatError
 * through checked(), and so do unknown format or weekday names.
 */
#include "DateMath.h"

#include "Cp932Bytes.h"
#include "DateFormat.h"

#include <cmath>
#include <string>

namespace tarnwick::oracle::sqlite {
namespace {

constexpr std::int64_t Day = SecondsPerDay;

// Only the year can leave the range: the other fields come from fromSeconds or from a date that
// was already valid.
DateTime checked(const DateTime& d) {
    if (d.year < 1 || d.year > 9999)
        throw DateFormatError("日付が範囲外です (1年から9999年まで)。");
    return d;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = cp932::upperAscii(c);
    return out;
}

bool oneOf(const std::string& f, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (f == n)
            return true;
    return false;
}

DateTime dateOnly(int y, int m, int d) {
    DateTime out;
    out.year = y;
    out.month = m;
    out.day = d;
    return out;
}

DateTime startOfIsoYear(int year) {
    // The Monday of the week that holds 4 January.
    DateTime jan4 = dateOnly(year, 1, 4);
    // Days back to Monday: Sunday (0) goes back 6 and Monday (1) goes back 0.
    int shift = (dayOfWeek(jan4) + 6) % 7;
    return fromSeconds(toSeconds(jan4) - shift * Day);
}

} // namespace

std::string storedText(const DateTime& d) {
    std::string out = isoText(d);
    // A date at midnight is stored as the 10-byte date alone.
    if (d.hour == 0 && d.minute == 0 && d.second == 0)
        out.resize(10);
    return out;
}

DateTime addDays(const DateTime& d, double days) {
    // The bound keeps days * Day well inside 64 bits while still covering the whole 1..9999 range;
    // anything out of range that gets past it is caught by checked().
    if (!std::isfinite(days) || std::fabs(days) > 4e6)
        throw DateFormatError("日付が範囲外です (1年から9999年まで)。");
    // Rounds to the nearest second: 0.5 days adds 43200 seconds.
    auto seconds = static_cast<std::int64_t>(std::llround(days * Day));
    return checked(fromSeconds(toSeconds(d) + seconds));
}

double daysBetween(const DateTime& later, const DateTime& earlier) {
    return static_cast<double>(toSeconds(later) - toSeconds(earlier)) / Day;
}

DateTime addMonths(const DateTime& d, std::int64_t months) {
    if (months > 120000 || months < -120000)
        throw DateFormatError("日付が範囲外です (1年から9999年まで)。");
    // Months counted from year 0: year 5, month 11 plus 3 months gives index 73, which is year 6,
    // month 2. The division below floors negative indexes.
    std::int64_t index = static_cast<std::int64_t>(d.year) * 12 + (d.month - 1) + months;
    DateTime out = d;
    out.year = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
    out.month = static_cast<int>(index - static_cast<std::int64_t>(out.year) * 12) + 1;
    checked(out);
    int last = daysInMonth(out.year, out.month);
    // The last day of a month goes to the last day of the other.
    if (d.day == daysInMonth(d.year, d.month) || d.day > last)
        out.day = last;
    return out;
}

double monthsBetween(const DateTime& a, const DateTime& b) {
    double whole = (a.year - b.year) * 12.0 + (a.month - b.month);
    bool aLast = a.day == daysInMonth(a.year, a.month);
    bool bLast = b.day == daysInMonth(b.year, b.month);
    // The same day of month, or two month ends, gives whole months. Otherwise the day and time
    // difference is counted over a 31-day month: day 1 against day 16 gives -15/31.
    if (a.day == b.day || (aLast && bLast))
        return whole;
    double secondsA = a.day * 86400.0 + a.hour * 3600 + a.minute * 60 + a.second;
    double secondsB = b.day * 86400.0 + b.hour * 3600 + b.minute * 60 + b.second;
    return whole + (secondsA - secondsB) / (31.0 * 86400.0);
}

DateTime lastDay(const DateTime& d) {
    DateTime out = d;
    out.day = daysInMonth(d.year, d.month);
    return out;
}

DateTime nextDay(const DateTime& d, std::string_view name) {
    static constexpr std::string_view english[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                                   "THURSDAY", "FRIDAY", "SATURDAY"};
    static constexpr std::string_view japanese[] = {"日", "月", "火", "水", "木", "金", "土"};
    std::string upper = upperAscii(name);
    int wanted = -1;
    for (int k = 0; k < 7 && wanted < 0; ++k) {
        std::string_view full = english[k];
        if (upper == full || upper == full.substr(0, 3))
            wanted = k;
        std::string_view jp = japanese[k];
        // Japanese names are matched as written, alone or followed by 曜日 or 曜.
        if (name == jp || name == std::string(jp) + "曜日" || name == std::string(jp) + "曜")
            wanted = k;
    }
    if (wanted < 0)
        throw DateFormatError("曜日名が正しくありません: \"" + std::string(name) + "\"。");
    // When the wanted weekday is today, the result is a week ahead, so it is always after d; the
    // time of day is kept.
    int ahead = (wanted - dayOfWeek(d) + 7) % 7;
    return checked(fromSeconds(toSeconds(d) + (ahead == 0 ? 7 : ahead) * Day));
}

DateTime truncDate(const DateTime& d, std::string_view format) {
    std::string f = upperAscii(format);
    if (oneOf(f, {"DD", "DDD", "J"}))
        return dateOnly(d.year, d.month, d.day);
    if (oneOf(f, {"MONTH", "MON", "MM", "RM"}))
        return dateOnly(d.year, d.month, 1);
    if (oneOf(f, {"YYYY", "SYYYY", "YEAR", "SYEAR", "YYY", "YY", "Y", "RRRR", "RR"}))
        return dateOnly(d.year, 1, 1);
    if (oneOf(f, {"CC", "SCC"}))
        return checked(dateOnly((d.year - 1) / 100 * 100 + 1, 1, 1));
    if (f == "Q")
        return dateOnly(d.year, (d.month - 1) / 3 * 3 + 1, 1);
    if (oneOf(f, {"HH", "HH12", "HH24"})) {
        DateTime out = d;
        out.minute = out.second = 0;
        return out;
    }
    if (f == "MI") {
        DateTime out = d;
        out.second = 0;
        return out;
    }
    DateTime day = dateOnly(d.year, d.month, d.day);
    if (oneOf(f, {"DAY", "DY", "D"})) // weeks start on Sunday
        return checked(fromSeconds(toSeconds(day) - dayOfWeek(day) * Day));
    if (oneOf(f, {"IW"}))
        return checked(fromSeconds(toSeconds(day) - (dayOfWeek(day) + 6) % 7 * Day));
    // Weeks start on the weekday of 1 January: day of year 10 goes back 2 days, to day 8.
    if (f == "WW") // weeks counted from 1 January
        return fromSeconds(toSeconds(day) - (dayOfYear(day) - 1) % 7 * Day);
    // Weeks start on the 1st of the month: day 10 goes back to day 8.
    if (f == "W")
        return fromSeconds(toSeconds(day) - (day.day - 1) % 7 * Day);
    if (oneOf(f, {"IYYY", "IY", "I"})) {
        // Late December can already belong to the next ISO year and early January to the previous
        // one, so the latest ISO start not after the day is taken.
        DateTime start = startOfIsoYear(d.year + 1);
        if (toSeconds(start) <= toSeconds(day))
            return start;
        start = startOfIsoYear(d.year);
        return toSeconds(start) <= toSeconds(day) ? start : startOfIsoYear(d.year - 1);
    }
    throw DateFormatError("日付の書式が正しくありません: \"" + std::string(format) + "\"。");
}

DateTime roundDate(const DateTime& d, std::string_view format) {
    std::string f = upperAscii(format);
    // Picks the next period from the middle on, and the start before it.
    auto later = [&](const DateTime& start, const DateTime& next, const DateTime& middle) {
        return toSeconds(d) >= toSeconds(middle) ? next : start;
    };
    if (oneOf(f, {"DD", "DDD", "J"})) {
        DateTime start = truncDate(d, f);
        // Noon and later round up to the next day.
        return d.hour >= 12 ? checked(fromSeconds(toSeconds(start) + Day)) : start;
    }
    if (oneOf(f, {"MONTH", "MON", "MM", "RM"})) {
        DateTime start = truncDate(d, f);
        // From the 16th at midnight on, the date rounds to the next month.
        return later(start, addMonths(start, 1), dateOnly(d.year, d.month, 16));
    }
    if (oneOf(f, {"YYYY", "SYYYY", "YEAR", "SYEAR", "YYY", "YY", "Y", "RRRR", "RR"})) {
        DateTime start = truncDate(d, f);
        return later(start, addMonths(start, 12), dateOnly(d.year, 7, 1));
    }
    if (f == "Q") {
        DateTime start = truncDate(d, f);
        // The middle is the 16th of the quarter's second month: for a quarter that starts in month
        // 4, it is day 16 of month 5.
        return later(start, addMonths(start, 3), dateOnly(d.year, start.month + 1, 16));
    }
    if (oneOf(f, {"HH", "HH12", "HH24"})) {
        DateTime start = truncDate(d, f);
        return d.minute >= 30 ? checked(fromSeconds(toSeconds(start) + 3600)) : start;
    }
    if (f == "MI") {
        DateTime start = truncDate(d, f);
        return d.second >= 30 ? checked(fromSeconds(toSeconds(start) + 60)) : start;
    }
    if (oneOf(f, {"CC", "SCC"})) {
        DateTime start = truncDate(d, f);
        // The century turns at the year start.year + 50: from a century that begins in 1901, the
        // year 1951 onward rounds to 2001.
        return later(start, addMonths(start, 1200), dateOnly(start.year + 50, 1, 1));
    }
    // The week formats (DAY, IW, WW, W) and the ISO year formats are accepted by TRUNC but not by
    // ROUND.
    throw DateFormatError("日付の書式 \"" + std::string(format) + "\" は ROUND に使えません。");
}

} // namespace tarnwick::oracle::sqlite
