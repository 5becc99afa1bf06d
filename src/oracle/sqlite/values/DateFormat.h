#pragma once
// Dates as ISO text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS"; the engine's own
// written form is storedText() in DateMath.h) and Oracle's date format models
// for TO_CHAR and TO_DATE.
//
// Format model elements: YYYY, RRRR, YY, RR, MM, MON, MONTH, DD, DDD, D (1 is
// Sunday), DY, DAY, Q, HH24, HH12, HH, MI, SS, SSSSS, AM, PM, FM (no padding
// from there on, toggles); names in English, in the case the element is
// written ("Mon" -> "Jan"), MONTH and DAY padded to 9 bytes; separators
// "/", "-", ":", " ", ".", ",", ";" and "quoted text". Matching is
// case-insensitive; TO_DATE accepts any separator where the model has one.
// Failures throw DateFormatError with a message for the caller.
// Pure functions, apart from now(); any thread.
#include "DateTime.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwick::oracle::sqlite {

class DateFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "YYYY-MM-DD", optionally followed by " HH:MM" or "THH:MM", ":SS",
// a fraction and "Z"; nullopt for anything else or an impossible date.
std::optional<DateTime> parseIsoDate(std::string_view text);
std::string isoText(const DateTime& date);
// The same 19 bytes written at `out`.
void writeIsoText(const DateTime& date, char* out);

std::string formatDate(const DateTime& date, std::string_view model);
DateTime parseDate(std::string_view text, std::string_view model);

// The local time now, to the second.
DateTime now();

} // namespace tarnwick::oracle::sqlite
