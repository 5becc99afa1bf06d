#include "AllocatorTuning.h"

#include <malloc.h>

namespace tarnwick {

void returnFreeMemory() {
    _heapmin();
}

void tuneAllocatorForLargeTexts() {
    // The Windows heap takes no thresholds: see the header.
}

} // namespace tarnwick
