#pragma once
// CredentialStore kept in the platform's secret store through QtKeychain (on
// Linux the Secret Service: GNOME Keyring, KWallet, ...; on Windows the
// Credential Manager, one generic credential per key).
//
// Every call starts one QtKeychain job and waits for it in a local event loop
// for at most the timeout given to the constructor. When no store answers in
// time (no session bus, a locked or missing keyring, a prompt nobody answers)
// read() returns none and write()/remove() give up. Where the
// store cannot be reached without starting something that outlives the
// program (Linux without a session bus: platform::storeReachable) no job
// starts at all: no store. Every error the store
// reports, "entry not found" included (which is also what a locked keyring
// answers), reads as "nothing stored". QtKeychain's plain-text fallback is
// switched off: a secret the store does not take is dropped, never written
// to a file. Secrets are never logged.
//
// Keys: the QtKeychain key is the key's bytes percent-encoded
// (QByteArray::toPercentEncoding, RFC 3986 unreserved characters kept). The
// mapping is injective for arbitrary bytes, its result is NUL-free ASCII
// (libsecret passes attributes on as C strings), and plain names stay legible
// in a keyring browser ("scott@orcl" -> "scott%40orcl"). Secrets are handed
// over as binary data, so every byte string round-trips unchanged.
//
// A job still pending when its call times out is left to finish on its own
// and then deletes itself; nothing connects it to the store or to the call
// any more, so destroying the store is safe at any time. QtKeychain runs one
// job at a time, so calls made while such a job is pending queue behind it
// and may time out too, until it finishes.
//
// Thread: user-interface thread only, with a QCoreApplication. A call spins a
// nested event loop that holds back user input but delivers timers, socket
// notifiers and queued signals while it waits; callers must tolerate that.
#include "CredentialStore.h"

#include <QString>

#include <chrono>

namespace tarnwick {

class KeychainCredentialStore : public CredentialStore {
public:
    // `service` names the entries' owner in the store ("Tarnwick").
    explicit KeychainCredentialStore(QString service,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(3));

    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& secret) override;
    void remove(const std::string& key) override;

private:
    QString service_;
    std::chrono::milliseconds timeout_;
};

} // namespace tarnwick
