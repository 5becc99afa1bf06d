#include "StartupEnvironment.h"

#include "SecretStoreAccess.h"

namespace tarnwick::startup {

void applyStartupEnvironment() {
    platform::preventBusLaunch();
}

} // namespace tarnwick::startup
