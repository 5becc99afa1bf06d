#pragma once
// The machine's memory as the system reports it, in bytes.
// Linux: sysconf() for the physical pages; MemAvailable of /proc/meminfo
// (what can be had without swapping), or the free pages on a kernel that
// lacks it. Windows: GlobalMemoryStatusEx (ullTotalPhys, ullAvailPhys:
// free, zeroed and standby pages, the same notion as MemAvailable).
// residentMemory(): Linux, the resident pages of /proc/self/statm;
// Windows, the working set (K32GetProcessMemoryInfo).
// Thread: any.
#include <cstddef>

namespace tarnwick::platform {

std::size_t physicalMemory();

// What the system can give now without swapping; 0 when it does not say.
std::size_t availableMemory();

// The memory of this process that is in physical memory now; 0 when the
// system does not say.
std::size_t residentMemory();

} // namespace tarnwick::platform
