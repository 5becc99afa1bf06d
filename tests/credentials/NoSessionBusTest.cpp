// KeychainCredentialStore without DBUS_SESSION_BUS_ADDRESS (with-keyring.sh
// --unset-bus), where the D-Bus libraries would launch a session bus of
// their own that outlives the program.
#include "CredentialTestSupport.h"
#include "KeychainCredentialStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
using tarnwick::KeychainCredentialStore;
using tarnwick::test::elapsed;

namespace {

TEST(NoSessionBus, NoBusIsStartedAndNothingIsStored) {
    ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    const char* root = std::getenv("TARNWICK_KEYRING_ROOT");
    ASSERT_NE(root, nullptr);
    KeychainCredentialStore store(QStringLiteral("Tarnwick test"), 1s);

    EXPECT_LT(elapsed([&] { store.write("scott@orcl", "secret"); }), 2s);
    EXPECT_EQ(store.read("scott@orcl"), std::nullopt);
    store.remove("scott@orcl");

    const std::filesystem::path launched = std::filesystem::path(root) / "launched";
    std::ifstream log(launched);
    const std::string calls{std::istreambuf_iterator<char>(log), {}};
    EXPECT_FALSE(std::filesystem::exists(launched)) << calls;
}

} // namespace
