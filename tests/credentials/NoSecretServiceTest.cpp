// KeychainCredentialStore with no session bus at all (with-keyring.sh
// --no-bus). ctest runs this once with the default backend (libsecret) and
// once as if on KDE 4, where QtKeychain goes to KWallet and, with its
// plain-text fallback on, would write the password to a settings file.
#include "CredentialTestSupport.h"
#include "KeychainCredentialStore.h"

#include <QByteArray>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace std::chrono_literals;
using tarnwick::KeychainCredentialStore;
using tarnwick::test::elapsed;

namespace {

TEST(NoSecretService, CallsReturnInTimeAndNothingLandsInAFile) {
    constexpr auto timeout = 1s;
    constexpr auto bound = timeout + 1s;
    const std::string secret =
        "tarnwick-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toStdString();
    const std::string key = "scott@orcl";
    KeychainCredentialStore store(QStringLiteral("Tarnwick test"), timeout);

    EXPECT_LT(elapsed([&] { store.write(key, secret); }), bound);
    std::optional<std::string> read = "sentinel";
    EXPECT_LT(elapsed([&] { read = store.read(key); }), bound);
    EXPECT_EQ(read, std::nullopt);
    EXPECT_LT(elapsed([&] { store.remove(key); }), bound);

    const auto home = tarnwick::test::home();
    ASSERT_FALSE(home.empty());
    const std::string base64 = QByteArray::fromStdString(secret).toBase64().toStdString();
    EXPECT_TRUE(tarnwick::test::filesContaining(home, {secret, base64}).empty());
}

} // namespace
