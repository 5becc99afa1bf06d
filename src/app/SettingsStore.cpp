#include "SettingsStore.h"

#include "CredentialStore.h"
#include "FileBytes.h"
#include "Settings.h"
#include "SharedState.h"

namespace tarnwick {

std::string SettingsStore::credentialKey(const std::string& user,
                                         const std::string& connectString) {
    return user + "@" + connectString;
}

void SettingsStore::load(SharedState& state) {
    std::optional<std::string> bytes = filebytes::read(state.settingsFileName);
    if (!bytes)
        return;
    settings::Words words = settings::readWords(*bytes);
    if (words.connectString)
        state.ConnectString = *words.connectString;
    if (words.variableName)
        state.VariableName = *words.variableName;
    if (words.logon) {
        std::optional<std::string> password;
        if (words.logon->find('/') == std::string::npos)
            password = credentials_.read(credentialKey(*words.logon, state.ConnectString));
        state.UserPassword = settings::joinLogon(*words.logon, password);
    }
}

void SettingsStore::save(const SharedState& state) {
    settings::Logon logon = settings::splitLogon(state.UserPassword);
    filebytes::write(state.settingsFileName,
                     settings::fileBytes(logon.user, state.ConnectString, state.VariableName));
    // A logon without "/" has no password: forget one stored earlier, or it
    // would be joined to the user name at the next start.
    std::string key = credentialKey(logon.user, state.ConnectString);
    if (logon.password)
        credentials_.write(key, *logon.password);
    else
        credentials_.remove(key);
}

} // namespace tarnwick
