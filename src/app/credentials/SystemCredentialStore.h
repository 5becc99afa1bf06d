#pragma once
// The platform's password store, the one place that chooses it: on Linux
// the Secret Service through QtKeychain (KeychainCredentialStore), on
// Windows the Credential Manager through its own API
// (WindowsCredentialStore). `service` names the entries' owner ("Tarnwick").
// Thread: user-interface thread, with a QCoreApplication.
#include "CredentialStore.h"

#include <QString>

#include <memory>

namespace tarnwick {

std::unique_ptr<CredentialStore> systemCredentialStore(const QString& service);

} // namespace tarnwick
