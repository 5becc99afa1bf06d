#include "FileSizeLimit.h"

#include <csignal>

namespace tarnwick::platform {

void failWritesPastSizeLimit() {
    struct sigaction current = {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tarnwick::platform
