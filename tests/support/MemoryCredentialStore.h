#pragma once
// CredentialStore kept in memory, for tests of what the program stores.
#include "CredentialStore.h"

#include <map>

namespace tarnwick::test {

class MemoryCredentialStore : public CredentialStore {
public:
    std::map<std::string, std::string> entries;

    std::optional<std::string> read(const std::string& key) override {
        auto it = entries.find(key);
        if (it == entries.end())
            return std::nullopt;
        return it->second;
    }
    void write(const std::string& key, const std::string& secret) override {
        entries[key] = secret;
    }
    void remove(const std::string& key) override { entries.erase(key); }
};

} // namespace tarnwick::test
