#pragma once
// Arithmetic on the engine's dates, as Oracle's DATE does it: to the second,
// in the proleptic Gregorian calendar, years 1 to 9999.
//
// storedText() is the form the engine writes a date in: "YYYY-MM-DD" when
// the time is midnight, else "YYYY-MM-DD HH:MM:SS". Both forms compare as
// text in date order, and the short one equals what files brought from
// elsewhere usually hold for a day.
//
// Date functions take Oracle's format names (TRUNC/ROUND: CC SCC, YYYY SYYYY
// YEAR SYEAR YYY YY Y RRRR RR, IYYY IY I, Q, MONTH MON MM RM, WW IW W,
// DDD DD J, DAY DY D, HH HH12 HH24, MI) and weekday names (English, full or
// three letters, or Japanese 日曜日/日 ...). Out-of-range results and
// unknown names throw DateFormatError with a Japanese message.
// Pure functions; any thread.
#include "Calendar.h"
#include "DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::oracle::sqlite {

std::string storedText(const DateTime& date);

// date + days (fractions of a day kept to the second, rounded).
DateTime addDays(const DateTime& date, double days);
// later - earlier in days.
double daysBetween(const DateTime& later, const DateTime& earlier);

DateTime addMonths(const DateTime& date, std::int64_t months);
double monthsBetween(const DateTime& a, const DateTime& b);
DateTime lastDay(const DateTime& date);
DateTime nextDay(const DateTime& date, std::string_view weekday);
DateTime truncDate(const DateTime& date, std::string_view format);
DateTime roundDate(const DateTime& date, std::string_view format);

} // namespace tarnwick::oracle::sqlite
