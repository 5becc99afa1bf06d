/*
 * On Windows the store is a WindowsCredentialStore for the given service.
 */
#include "SystemCredentialStore.h"

#include "WindowsCredentialStore.h"

namespace tarnwick {

std::unique_ptr<CredentialStore> systemCredentialStore(const QString& service) {
    return std::make_unique<WindowsCredentialStore>(service);
}

} // namespace tarnwick
