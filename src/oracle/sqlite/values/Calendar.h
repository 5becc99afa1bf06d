#pragma once
// The proleptic Gregorian calendar of the engine's dates (years 1 to 9999,
// to the second): what date arithmetic (DateMath.h) and date formats
// (DateFormat.h) both count with.
// Pure functions; any thread.
#include "DateTime.h"

#include <cstdint>

namespace tarnwick::oracle::sqlite {

constexpr std::int64_t SecondsPerDay = 86400;

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// Seconds since 0001-01-01 00:00:00, and back.
std::int64_t toSeconds(const DateTime& date);
DateTime fromSeconds(std::int64_t seconds);

// 0 Sunday .. 6 Saturday.
int dayOfWeek(const DateTime& date);
// 1 .. 366.
int dayOfYear(const DateTime& date);

} // namespace tarnwick::oracle::sqlite
