#pragma once
// A date as Oracle's DATE holds it: to the second, in the proleptic
// Gregorian calendar, years 1 to 9999 (DateMath.h keeps it so). The value
// the engine's date formats (DateFormat.h), date arithmetic (DateMath.h)
// and date functions pass around.
// Value; any thread.

namespace tarnwick::oracle::sqlite {

struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

} // namespace tarnwick::oracle::sqlite
