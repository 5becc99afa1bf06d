// KeychainCredentialStore against a Secret Service that never answers
// (with-keyring.sh --bus-only, SilentSecretService on the bus).
#include "SilentSecretService.h"
#include "CredentialTestSupport.h"
#include "KeychainCredentialStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace std::chrono_literals;
using tarnwick::KeychainCredentialStore;
using tarnwick::test::elapsed;

namespace {

TEST(SilentSecretService, CallsGiveUpAtTheTimeoutAndLateAnswersAreHarmless) {
    tarnwick::test::SilentSecretService silent;
    ASSERT_TRUE(silent.join());

    constexpr auto timeout = 500ms;
    {
        KeychainCredentialStore store(QStringLiteral("Tarnwick test"), timeout);
        std::optional<std::string> read = "sentinel";
        const auto readTime = elapsed([&] { read = store.read("scott@orcl"); });
        EXPECT_GE(readTime, timeout * 9 / 10); // waited for the service, did not fail early
        EXPECT_LT(readTime, timeout + 1s);
        EXPECT_EQ(read, std::nullopt);
        EXPECT_LT(elapsed([&] { store.write("scott@orcl", "tiger"); }), timeout + 1s);
        EXPECT_LT(elapsed([&] { store.remove("scott@orcl"); }), timeout + 1s);
    }

    // The three jobs are still pending. Once the service is gone they finish,
    // after their calls and their store: under AddressSanitizer a job that
    // reached back into either would show here. A prompt answer for the next
    // call shows that they did finish and no longer block QtKeychain's queue.
    silent.leave();
    KeychainCredentialStore store(QStringLiteral("Tarnwick test"), 10s);
    std::optional<std::string> read = "sentinel";
    EXPECT_LT(elapsed([&] { read = store.read("scott@orcl"); }), 5s);
    EXPECT_EQ(read, std::nullopt);
}

} // namespace
