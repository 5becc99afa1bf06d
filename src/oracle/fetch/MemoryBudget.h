#pragma once
// How much memory the grid's model of one fill may take by default: half of
// the physical memory, and no more than the system has available when the
// fill starts (SystemMemory.h), so that a result larger than memory ends with
// a notice rather than with the process killed by the system.
// Thread: any.
#include <cstddef>

namespace tarnwick::oracle::ui {

std::size_t defaultMemoryBudget();

} // namespace tarnwick::oracle::ui
