#include "MemoryBudget.h"

#include "SystemMemory.h"

#include <algorithm>

namespace tarnwick::oracle::ui {

std::size_t defaultMemoryBudget() {
    return std::min(platform::physicalMemory() / 2, platform::availableMemory());
}

} // namespace tarnwick::oracle::ui
