#include "AllocatorTuning.h"

#include <malloc.h>

namespace tarnwick {

void tuneAllocatorForLargeTexts() {
    // 32 MiB is glibc's upper limit for the mapping threshold: texts up to
    // about 10 MB stay in the heap, larger ones are mapped as before.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

} // namespace tarnwick
