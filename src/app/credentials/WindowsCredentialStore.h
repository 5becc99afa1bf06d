#pragma once
// CredentialStore kept in the Windows Credential Manager, through its own
// API (CredWriteW, CredReadW, CredDeleteW): one generic credential per key,
// named "<service>/<key percent-encoded, capitals too>" (the Credential
// Manager compares names without regard to case; CredentialKey.h), persisted for
// the user on this computer (CRED_PERSIST_LOCAL_MACHINE: it does not roam
// with the profile), readable only by the user's logon. The secret is the
// credential's blob, its bytes as given (CP932 text, NULs, anything), at
// most 2,560 bytes (the Credential Manager's limit): a longer one is not
// kept, as a store that refuses it. Every call answers at once; an error of
// the store reads as "nothing stored" and a failed write keeps nothing.
// Secrets are never logged.
// Thread: user-interface thread (any thread would do; the interface asks it).
#include "CredentialStore.h"

#include <QString>

namespace tarnwick {

class WindowsCredentialStore : public CredentialStore {
public:
    explicit WindowsCredentialStore(QString service);

    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& secret) override;
    void remove(const std::string& key) override;

private:
    std::wstring target(const std::string& key) const;

    QString service_;
};

} // namespace tarnwick
