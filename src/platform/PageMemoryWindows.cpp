#include "PageMemory.h"

#include <cstring>
#include <windows.h>

namespace tarnwick::platform {

std::size_t pageSize() {
    static const std::size_t size = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

void* mapPages(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void* mapLargePages(std::size_t bytes) {
    // Large pages need SeLockMemoryPrivilege, which a user's process lacks:
    // ordinary pages, faulted in one by one.
    return mapPages(bytes);
}

void adviseLargePages(void*, std::size_t) {}

void* growPages(void* base, std::size_t bytes, std::size_t wanted) {
    // A reservation cannot be extended (the pages after it may be another's,
    // and one release must free it whole): a new one and a copy.
    void* grown = mapPages(wanted);
    if (!grown)
        return nullptr;
    std::memcpy(grown, base, bytes);
    VirtualFree(base, 0, MEM_RELEASE);
    return grown;
}

bool trimPages(void* base, std::size_t bytes, std::size_t kept) {
    if (kept >= bytes)
        return kept == bytes;
    return VirtualFree(static_cast<char*>(base) + kept, bytes - kept, MEM_DECOMMIT) != 0;
}

void unmapPages(void* base, std::size_t) {
    VirtualFree(base, 0, MEM_RELEASE);
}

} // namespace tarnwick::platform
