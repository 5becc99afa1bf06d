#pragma once
// Where the password part of the logon text is kept, outside the settings
// file. Keys and secrets are CP932 byte strings.
// Thread: user-interface thread only (implementations may run a local event
// loop while they wait for the store).
#include <optional>
#include <string>

namespace tarnwick {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored secret; none when nothing is stored under `key` or when the
    // store did not answer in time.
    virtual std::optional<std::string> read(const std::string& key) = 0;
    // Best effort: a store that fails or does not answer in time keeps
    // nothing, and the secret goes nowhere else.
    virtual void write(const std::string& key, const std::string& secret) = 0;
    virtual void remove(const std::string& key) = 0;
};

} // namespace tarnwick
