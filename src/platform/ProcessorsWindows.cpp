/*
 * Counts the cores usable for new work on Windows. It takes the affinity mask's core count and
 * compares two GetSystemTimes readings 20 ms apart to see how many of the system's cores were
 * busy. The result is the idle cores, capped at the allowed count and never below 1.
 */
#include "Processors.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>
#include <windows.h>

namespace tarnwick::platform {

namespace {

// FILETIME keeps its 64-bit tick count as two 32-bit halves.
std::uint64_t ticks(const FILETIME& t) {
    return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

struct Times {
    std::uint64_t idle = 0;
    std::uint64_t all = 0; // kernel time includes the idle time
};

bool readTimes(Times& times) {
    FILETIME idle, kernel, user;
    if (!GetSystemTimes(&idle, &kernel, &user))
        return false;
    times.idle = ticks(idle);
    times.all = ticks(kernel) + ticks(user);
    return true;
}

} // namespace

unsigned idleCores() {
    unsigned cores = std::thread::hardware_concurrency();
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        cores = static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const unsigned systemCores = info.dwNumberOfProcessors;
    Times before, after;
    if (systemCores == 0 || !readTimes(before))
        return cores > 0 ? cores : 1;
    Sleep(20);
    // A missing second reading, or no time passing, would divide by zero below, so the allowed
    // count is returned instead.
    if (!readTimes(after) || after.all <= before.all)
        return cores > 0 ? cores : 1;
    // The times are summed over all the system's cores; this thread slept.
    const std::uint64_t all = after.all - before.all;
    const std::uint64_t busy = all - std::min(all, after.idle - before.idle);
    // Rounded to the nearest core. For example, 4 cores with all = 800 and idle = 600 give busy =
    // 200 and (800 + 400) / 800 = 1 busy core, so 3 are idle before capping.
    const auto busyCores = static_cast<unsigned>((busy * systemCores + all / 2) / all);
    const unsigned idle = systemCores > busyCores ? systemCores - busyCores : 0;
    const unsigned usable = idle < cores ? idle : cores;
    return usable > 0 ? usable : 1;
}

} // namespace tarnwick::platform
