#pragma once
// A moment as the local calendar and clock show it, in the user's time
// zone (Linux: localtime_r; Windows: localtime_s, the C runtime's TZ or
// the system's zone). Thread: any (neither touches a shared result).
#include <ctime>

namespace tarnwick::platform {

std::tm localTime(std::time_t t);

} // namespace tarnwick::platform
