/*
 * Works only through DBUS_SESSION_BUS_ADDRESS. An unset or empty address is replaced by
 * "disabled:". The store counts as reachable only when the address is nonempty and is not that
 * value.
 */
#include "SecretStoreAccess.h"

#include <cstdlib>
#include <string_view>

namespace tarnwick::platform {

void preventBusLaunch() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool storeReachable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address && std::string_view(address) != "disabled:";
}

} // namespace tarnwick::platform
