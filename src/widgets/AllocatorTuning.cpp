#include "AllocatorTuning.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarnwick {

namespace {

constexpr std::size_t MiB = 1024 * 1024;
constexpr std::uintptr_t hugePage = 2 * MiB;

// The end of the heap offered huge pages so far; 0 when the start offered
// none.
std::uintptr_t offeredEnd = 0;

std::uintptr_t heapEnd() {
    void* brk = sbrk(0);
    if (brk == reinterpret_cast<void*>(-1))
        return 0;
    return reinterpret_cast<std::uintptr_t>(brk) & ~(hugePage - 1);
}

// Grows the heap by one step now and marks that step for huge pages.
// Nothing is touched: address space only, no resident memory. When the heap
// cannot grow in place (another allocator, a break that cannot move) the
// break stays where it was and nothing is marked.
void offerHugePagesToHeap() {
    void* brk = sbrk(0);
    if (brk == reinterpret_cast<void*>(-1))
        return;
    auto before = reinterpret_cast<std::uintptr_t>(brk);
    // Larger than any top an unused heap has, so the heap must grow for it,
    // and by the pad besides.
    void* volatile probe = std::malloc(MiB); // volatile: the pair must not be elided
    auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    std::uintptr_t start = (before + hugePage - 1) & ~(hugePage - 1);
    std::uintptr_t end = after & ~(hugePage - 1);
    if (end <= start)
        return;
    // Refused where the kernel has no transparent huge pages: then the heap
    // simply keeps small pages.
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0)
        offeredEnd = end;
}

} // namespace

void returnFreeMemory() {
    malloc_trim(0);
}

void offerHugePagesToHeapGrowth(std::size_t room) {
    if (offeredEnd == 0)
        return;
    // A top too small for `room` grows by a block taken from it and given
    // back (the top stays under the trim threshold). Only then: taking a
    // block from the top writes where it ends, which on a huge page would
    // make the whole page resident.
    room = std::min(room, 64 * MiB);
    if (room > 0 && mallinfo2().keepcost < room) {
        void* volatile probe = std::malloc(room);
        std::free(probe);
    }
    std::uintptr_t end = heapEnd();
    // A heap given back past its offered end and grown again is a fresh
    // mapping: offered again from where it now ends.
    if (end <= offeredEnd) {
        if (end != 0)
            offeredEnd = end;
        return;
    }
    if (madvise(reinterpret_cast<void*>(offeredEnd), end - offeredEnd, MADV_HUGEPAGE) == 0)
        offeredEnd = end;
}

void tuneAllocatorForLargeTexts() {
    // 32 MiB is glibc's upper limit for the mapping threshold, and a
    // command's undo step keeps the old text beside the new one in the
    // editor's document, which passes it from about 8 MB of text on: no
    // block is mapped at all. (A thread's arena that cannot hold a block
    // hands it to the main heap.)
    mallopt(M_MMAP_THRESHOLD, 32 * MiB);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 128 * MiB);
    mallopt(M_TOP_PAD, 64 * MiB);
    offerHugePagesToHeap();
}

} // namespace tarnwick
