/*
 * Left empty so that startup can call it the same way everywhere.
 */
#include "FileSizeLimit.h"

namespace tarnwick::platform {

void failWritesPastFileSizeLimit() {}

} // namespace tarnwick::platform
