/*
 * Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG instead.
 */
#include "FileSizeLimit.h"

#include <csignal>

namespace tarnwick::platform {

void failWritesPastFileSizeLimit() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tarnwick::platform
