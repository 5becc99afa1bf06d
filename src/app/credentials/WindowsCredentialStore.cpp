/*
 * Stores each secret as a generic credential whose target is the service, a "/" and the
 * case-folded key, with the service as user name. read() copies the blob out and wipes the store's
 * buffer before freeing it; write() refuses oversized secrets and, when a write fails, removes the
 * key so no older secret stays.
 */
#include "WindowsCredentialStore.h"

#include "CredentialKey.h"

#include <windows.h>

#include <wincred.h>

#include <utility>

namespace tarnwick {

WindowsCredentialStore::WindowsCredentialStore(QString service) : service_(std::move(service)) {}

std::wstring WindowsCredentialStore::target(const std::string& key) const {
    // Case-folding keeps "scott@ORCL" and "scott@orcl" on different targets in a store that
    // ignores case.
    return (service_ + u'/' + caseFoldedCredentialKey(key)).toStdWString();
}

std::optional<std::string> WindowsCredentialStore::read(const std::string& key) {
    const std::wstring name = target(key);
    PCREDENTIALW credential = nullptr;
    // Any failure, "not found" included, gives none; nothing was allocated to free.
    if (!CredReadW(name.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob),
                       credential->CredentialBlobSize);
    // The blob is wiped before CredFree, so the secret does not stay in freed memory; the returned
    // string holds its own bytes.
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return secret;
}

void WindowsCredentialStore::write(const std::string& key, const std::string& secret) {
    // A secret of exactly the limit is written; one byte more removes the key instead.
    if (secret.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
        remove(key); // an older secret under the key must not stay instead
        return;
    }
    std::wstring name = target(key);
    std::wstring user = service_.toStdWString();
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    // name and user must outlive CredWriteW, which these locals do.
    credential.TargetName = name.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    // An empty secret is passed as a null blob of size 0.
    credential.CredentialBlob =
        reinterpret_cast<LPBYTE>(const_cast<char*>(secret.empty() ? nullptr : secret.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0))
        remove(key);
}

void WindowsCredentialStore::remove(const std::string& key) {
    const std::wstring name = target(key);
    // The result is ignored, so removing a key that holds nothing is not an error.
    CredDeleteW(name.c_str(), CRED_TYPE_GENERIC, 0);
}

} // namespace tarnwick
