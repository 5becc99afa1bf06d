// KeychainCredentialStore against a real, unlocked GNOME Keyring
// (with-keyring.sh, default mode).
#include "CredentialTestSupport.h"
#include "KeychainCredentialStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using tarnwick::KeychainCredentialStore;
using tarnwick::test::elapsed;

namespace {

// Generous: these tests expect answers, so hitting it means a failure.
constexpr auto timeout = 10s;
const QString service = QStringLiteral("Tarnwick test");

struct Entry {
    std::string key;
    std::string secret;
};

// Keys that must stay apart, secrets that must come back byte for byte.
const std::vector<Entry> entries = {
    {"scott@orcl", "tiger"},
    {"scott@orcl2", "\x83p\x83X\x83\x8f\x81[\x83h"}, // CP932
    {"scott@ORCL", std::string("a\0b\xff\x80\r\n", 7)},
    {"\x8d\xb2\x93\xa1@orcl", ""}, // CP932 user, empty secret
    {"A@x", "plain A"},
    {"%41@x", "percent sign"},
    {std::string("k\0x", 3), "NUL in the key"},
    {"k", "key cut at the NUL"},
};

TEST(Keyring, SecretsRoundTripUnderTheirOwnKeys) {
    KeychainCredentialStore writer(service, timeout);
    for (const auto& [key, secret] : entries) {
        writer.write(key, secret);
    }
    writer.write(entries[0].key, "changed");

    // A second store sees the same entries: nothing is kept in the object.
    KeychainCredentialStore reader(service, timeout);
    EXPECT_EQ(reader.read(entries[0].key), "changed");
    for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(reader.read(entries[i].key), entries[i].secret) << "entry " << i;
    }
}

TEST(Keyring, RemoveForgetsOnlyThatKey) {
    KeychainCredentialStore store(service, timeout);
    store.write("hr@orcl", "first");
    store.write("hr@orcl.example", "second");

    store.remove("hr@orcl");
    EXPECT_EQ(store.read("hr@orcl"), std::nullopt);
    EXPECT_EQ(store.read("hr@orcl.example"), "second");

    // Removing what is not there is answered, not waited out.
    EXPECT_LT(elapsed([&] { store.remove("hr@orcl"); }), timeout / 2);
    EXPECT_EQ(store.read("hr@orcl"), std::nullopt);
}

TEST(Keyring, MissingKeyIsAnsweredAsNoneWithoutWaiting) {
    KeychainCredentialStore store(service, timeout);
    std::optional<std::string> secret = "sentinel";
    EXPECT_LT(elapsed([&] { secret = store.read("never-written@orcl"); }), timeout / 2);
    EXPECT_EQ(secret, std::nullopt);
}

} // namespace
