// The password store on Windows: the Credential Manager of the user
// running the tests (under Wine, its emulation in the prefix's registry).
// Keys that must stay apart, secrets that come back byte for byte, a removed
// secret that is gone, and a second store object (a later start of the
// program) that reads what the first wrote.
#include "SystemCredentialStore.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString service = QStringLiteral("Tarnwick test");

struct Entry {
    std::string key;
    std::string secret;
};

const std::vector<Entry> entries = {
    {"scott@orcl", "tiger"},
    {"scott@orcl2", "\x83p\x83X\x83\x8f\x81[\x83h"}, // CP932
    {"scott@ORCL", std::string("a\0b\xff\x80\r\n", 7)},
    {"\x8d\xb2\x93\xa1@orcl", "x"},
    {"%41@x", "percent sign"},
    {"A@x", "plain A"},
};

TEST(CredentialManager, SecretsRoundTripUnderTheirOwnKeysAndGo) {
    {
        auto writer = tarnwick::systemCredentialStore(service);
        for (const Entry& e : entries)
            writer->write(e.key, e.secret);
    }
    auto reader = tarnwick::systemCredentialStore(service);
    for (const Entry& e : entries) {
        auto secret = reader->read(e.key);
        ASSERT_TRUE(secret.has_value()) << e.key;
        EXPECT_EQ(*secret, e.secret) << e.key;
    }
    for (const Entry& e : entries)
        reader->remove(e.key);
    for (const Entry& e : entries)
        EXPECT_FALSE(reader->read(e.key).has_value()) << e.key;
}

TEST(CredentialManager, ASecretTooLongForTheStoreReplacesNoneAndLeavesNothing) {
    auto store = tarnwick::systemCredentialStore(service);
    store->write("long@orcl", "old");
    store->write("long@orcl", std::string(2561, 'x'));
    EXPECT_FALSE(store->read("long@orcl").has_value());
    store->write("long@orcl", std::string(512, 'y'));
    EXPECT_EQ(store->read("long@orcl"), std::string(512, 'y'));
    store->remove("long@orcl");
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
