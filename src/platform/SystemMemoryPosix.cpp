/*
 * Reads memory figures from sysconf and /proc. Totals are page counts times the page size.
 * Available memory is MemAvailable from /proc/meminfo, or the free pages when that is missing.
 * Resident size is the second field of /proc/self/statm.
 */
#include "SystemMemory.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tarnwick::platform {

namespace {

// A "Name:   123 kB" line of /proc/meminfo in bytes, or 0.
std::size_t meminfoBytes(const std::string& name) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kb = 0;
    std::string unit;
    // Each line is read as a key and a number, and getline discards the rest of the line (" kB").
    // For example, "MemAvailable:   8000 kB" gives 8192000. A line that fails to parse ends the
    // search with 0.
    while (meminfo >> key >> kb) {
        std::getline(meminfo, unit);
        if (key == name + ":")
            return static_cast<std::size_t>(kb * 1024);
    }
    return 0;
}

} // namespace

std::size_t physicalMemory() {
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return static_cast<std::size_t>(sysconf(_SC_PHYS_PAGES)) * page;
}

std::size_t availableMemory() {
    std::size_t available = meminfoBytes("MemAvailable");
    if (available == 0) // an old kernel: free memory, the smaller figure
        available = static_cast<std::size_t>(sysconf(_SC_AVPHYS_PAGES)) *
                    static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return available;
}

std::size_t residentMemory() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    // Both fields are counted in pages. An unreadable file leaves them at 0, so the result is 0.
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace tarnwick::platform
