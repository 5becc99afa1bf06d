#include "FileSizeLimit.h"

namespace tarnwick::platform {

void failWritesPastSizeLimit() {}

} // namespace tarnwick::platform
