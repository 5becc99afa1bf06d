#include "AllocatorTuning.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarnwick {

namespace {

constexpr std::size_t MiB = 1024 * 1024;
constexpr std::uintptr_t hugePage = 2 * MiB;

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
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

} // namespace

void returnFreeMemory() {
    malloc_trim(0);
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
