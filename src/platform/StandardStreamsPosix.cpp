/*
 * On POSIX the streams already carry bytes unchanged, so there is nothing to set.
 */
#include "StandardStreams.h"

namespace tarnwick::platform {

void useBinaryStandardStreams() {}

} // namespace tarnwick::platform
