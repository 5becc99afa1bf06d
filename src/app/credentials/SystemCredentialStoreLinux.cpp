/*
 * On Linux the store is a KeychainCredentialStore with its default timeout.
 */
#include "SystemCredentialStore.h"

#include "KeychainCredentialStore.h"

namespace tarnwick {

std::unique_ptr<CredentialStore> systemCredentialStore(const QString& service) {
    return std::make_unique<KeychainCredentialStore>(service);
}

} // namespace tarnwick
