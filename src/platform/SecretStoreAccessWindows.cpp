/*
 * There is no bus to block, and the credential store is always reported as reachable.
 */
#include "SecretStoreAccess.h"

namespace tarnwick::platform {

void preventBusLaunch() {}

bool storeReachable() {
    return true;
}

} // namespace tarnwick::platform
