#pragma once
// Loads and saves the three settings: the file "Tarnwick.ini" holds the
// logon user, the connect string and the variable name; the password part of
// the logon text goes to the credential store, keyed by user and connect
// string, and never into the file.
// Thread: user-interface thread.
#include <string>

namespace tarnwick {

class CredentialStore;
struct SharedState;

class SettingsStore {
public:
    explicit SettingsStore(CredentialStore& credentials) : credentials_(credentials) {}

    // A missing file or missing words keep the defaults.
    void load(SharedState& state);
    // Reports nothing when the file cannot be written.
    void save(const SharedState& state);

    static std::string credentialKey(const std::string& user, const std::string& connectString);

private:
    CredentialStore& credentials_;
};

} // namespace tarnwick
