/*
 * Converts between civil dates and a running count of days from 0001-01-01 (day 0), and derives
 * seconds, weekday and day of year from that count. dayNumber and civil are inverses over the same
 * March-based year; toSeconds and fromSeconds add or split off the time of day around them.
 */
#include "Calendar.h"

namespace tarnwick::oracle::sqlite {
namespace {

// Days since 0001-01-01 of a civil date (days_from_civil, shifted).
std::int64_t dayNumber(int y, int m, int d) {
    // January and February count as months 11 and 12 of the year before, so a leap day falls at
    // the end of the shifted year.
    y -= m <= 2;
    const std::int64_t era = y / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The shifted count starts at 1 March of year 0, and 0001-01-01 comes 306 days later: for (1,
    // 1, 1), y becomes 0, doy = (153 * 10 + 2) / 5 = 306, and the result is 0.
    return era * 146097 + doe - 306; // 0001-01-01 is day 0
}

void civil(std::int64_t n, int& y, int& m, int& d) {
    n += 306;
    // Floors the era for negative counts, because plain division would truncate toward zero.
    const std::int64_t era = (n >= 0 ? n : n - 146096) / 146097;
    const std::int64_t doe = n - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

} // namespace

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::int64_t toSeconds(const DateTime& d) {
    return dayNumber(d.year, d.month, d.day) * SecondsPerDay + d.hour * 3600 + d.minute * 60 +
           d.second;
}

DateTime fromSeconds(std::int64_t s) {
    // Floor division keeps rest in 0..86399 before the epoch as well: s = -1 gives days = -1 and
    // rest = 86399, which is 23:59:59 of day -1.
    std::int64_t days = s >= 0 ? s / SecondsPerDay : -((-s + SecondsPerDay - 1) / SecondsPerDay);
    std::int64_t rest = s - days * SecondsPerDay;
    DateTime d;
    civil(days, d.year, d.month, d.day);
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<int>(rest % 60);
    return d;
}

int dayOfWeek(const DateTime& d) {
    // 0001-01-01 was a Monday.
    return static_cast<int>((dayNumber(d.year, d.month, d.day) + 1) % 7);
}

int dayOfYear(const DateTime& d) {
    return static_cast<int>(dayNumber(d.year, d.month, d.day) - dayNumber(d.year, 1, 1)) + 1;
}

} // namespace tarnwick::oracle::sqlite
