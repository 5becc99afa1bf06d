/*
 * Gets anonymous, private, read-write mappings with mmap. It grows them with mremap, trims them by
 * unmapping their tail, and gives them back with munmap. Large-page mappings are cut to
 * LargePageBytes alignment from a longer mapping, then given transparent-huge-page advice.
 */
#include "PageMemory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace tarnwick::platform {

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* mapPages(std::size_t bytes) {
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
}

void* mapLargePages(std::size_t bytes) {
    constexpr std::size_t Large = LargePageBytes;
    // A mapping one large page longer, cut down to the aligned pages in it.
    void* mapped =
        mmap(nullptr, bytes + Large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* const base = static_cast<char*>(mapped);
    // This is the distance from base up to the next multiple of Large. For example, with base %
    // Large equal to 0x101000, head is 0xFF000 and the tail unmapped is 0x101000. When base is
    // already aligned, head is 0 and the whole extra large page is unmapped after `bytes`.
    const std::size_t head = (Large - reinterpret_cast<std::uintptr_t>(base) % Large) % Large;
    if (head != 0)
        munmap(base, head);
    munmap(base + head + bytes, Large - head);
    madvise(base + head, bytes, MADV_HUGEPAGE); // advice only: 4 KiB pages otherwise
    return base + head;
}

void adviseLargePages(void* at, std::size_t bytes) {
    madvise(at, bytes, MADV_HUGEPAGE);
}

void* growPages(void* base, std::size_t bytes, std::size_t wanted) {
    // MREMAP_MAYMOVE lets the kernel move the mapping when it cannot grow in place. The old base
    // is then no longer valid, and on failure the old mapping is left as it was.
    void* grown = mremap(base, bytes, wanted, MREMAP_MAYMOVE);
    return grown == MAP_FAILED ? nullptr : grown;
}

bool trimPages(void* base, std::size_t bytes, std::size_t kept) {
    return munmap(static_cast<char*>(base) + kept, bytes - kept) == 0;
}

void unmapPages(void* base, std::size_t bytes) {
    munmap(base, bytes);
}

} // namespace tarnwick::platform
