/*
 * Calls GlobalMemoryStatusEx afresh for each total or available figure, and
 * K32GetProcessMemoryInfo for the working set. A failed call yields 0.
 */
#include "SystemMemory.h"

#include <windows.h>

#include <psapi.h>

namespace tarnwick::platform {

namespace {

MEMORYSTATUSEX status() {
    MEMORYSTATUSEX s{};
    // The size field must be set before the call, or the call fails.
    s.dwLength = sizeof s;
    if (!GlobalMemoryStatusEx(&s))
        return MEMORYSTATUSEX{};
    return s;
}

} // namespace

std::size_t physicalMemory() {
    return static_cast<std::size_t>(status().ullTotalPhys);
}

std::size_t availableMemory() {
    return static_cast<std::size_t>(status().ullAvailPhys);
}

std::size_t residentMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return static_cast<std::size_t>(counters.WorkingSetSize);
}

} // namespace tarnwick::platform
