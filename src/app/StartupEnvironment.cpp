#include "StartupEnvironment.h"

#include <cstdlib>

namespace tarnwick::startup {

void applyStartupEnvironment() {
#ifndef _WIN32
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
#endif
}

} // namespace tarnwick::startup
