#include "SystemMemory.h"

#include <windows.h>

namespace tarnwick::platform {

namespace {

MEMORYSTATUSEX status() {
    MEMORYSTATUSEX s{};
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

} // namespace tarnwick::platform
