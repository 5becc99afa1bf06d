// Test main: QtKeychain needs a QCoreApplication, and these tests must only
// ever see the private Secret Service set up by with-keyring.sh, never the
// developer's own keyring.
#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// A job that outlives its call must not touch that call's stack frame; by
// default AddressSanitizer lets such a write land in whatever frame reuses
// the memory. ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options() {
    return "detect_stack_use_after_return=1";
}
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("TARNWICK_KEYRING_HARNESS")) {
        std::fprintf(stderr, "run these tests through tests/credentials/with-keyring.sh\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    // Jobs delete themselves with deleteLater(); let the last ones go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
