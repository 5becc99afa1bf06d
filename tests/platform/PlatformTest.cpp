// The platform layer's promises, checked the same way on every system:
// page memory (zeroed, grown with its bytes, trimmed, large pages), the
// machine's memory and cores, loading a library and the reasons it cannot
// be, the local time, the environment, and termination requests passed on
// from outside.
#include "ByteBuffer.h"
#include "Environment.h"
#include "LocalTime.h"
#include "PageMemory.h"
#include "Processors.h"
#include "SharedLibrary.h"
#include "SystemMemory.h"
#include "TerminationRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#endif

namespace tarnwick::platform {
namespace {

bool allZero(const char* at, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        if (at[i] != 0)
            return false;
    return true;
}

TEST(PageMemory, MappingsStartZeroGrowWithTheirBytesAndTrim) {
    const std::size_t page = pageSize();
    ASSERT_GE(page, 4096u);
    auto* base = static_cast<char*>(mapPages(3 * page));
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(allZero(base, 3 * page));
    std::memset(base, 'a', 3 * page);

    auto* grown = static_cast<char*>(growPages(base, 3 * page, 40 * page));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 'a');
    EXPECT_EQ(grown[3 * page - 1], 'a');
    EXPECT_TRUE(allZero(grown + 3 * page, 37 * page));
    grown[40 * page - 1] = 'z';

    EXPECT_TRUE(trimPages(grown, 40 * page, page));
    EXPECT_EQ(grown[page - 1], 'a'); // the kept page keeps its bytes
    unmapPages(grown, page);
}

TEST(PageMemory, LargePagesAreOrdinaryMemoryToTheirUser) {
    const std::size_t bytes = 2 * LargePageBytes;
    auto* base = static_cast<char*>(mapLargePages(bytes));
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(allZero(base, bytes));
    base[0] = 1;
    base[bytes - 1] = 2;
    adviseLargePages(base, bytes);
    unmapPages(base, bytes);

    // A byte buffer in large pages, grown past them, keeps its content.
    ByteBuffer buffer;
    buffer.reserveLargePages(100);
    EXPECT_EQ(buffer.capacity(), LargePageBytes);
    std::memset(buffer.room(LargePageBytes), 'q', LargePageBytes);
    buffer.advance(LargePageBytes);
    std::memcpy(buffer.room(3), "end", 3);
    buffer.advance(3);
    EXPECT_GT(buffer.capacity(), LargePageBytes);
    EXPECT_EQ(buffer.view().substr(LargePageBytes - 2), "qqend");
}

TEST(SystemFigures, MemoryAndCoresAreSane) {
    const std::size_t physical = physicalMemory();
    const std::size_t available = availableMemory();
    EXPECT_GE(physical, std::size_t{64} << 20);
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, physical);

    const unsigned idle = idleCores();
    EXPECT_GE(idle, 1u);
    if (const unsigned all = std::thread::hardware_concurrency(); all > 0) {
        EXPECT_LE(idle, all);
    }
}

TEST(SharedLibrary, LoadsAFileAndFindsItsFunctions) {
    std::string reason;
    void* library = loadLibrary(TARNWICK_PROBE_LIBRARY, reason);
    ASSERT_NE(library, nullptr) << reason;
    auto answer = reinterpret_cast<int (*)()>(librarySymbol(library, "tarnwickProbeAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(librarySymbol(library, "tarnwickNoSuchFunction"), nullptr);
    unloadLibrary(library);
    // Never unloaded: the function is still there.
    EXPECT_EQ(answer(), 42);
}

TEST(SharedLibrary, SaysWhyItCannotLoad) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "tarnwick-platform-test.so";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::string library;
        const char* reasonStart; // empty: the loader's own words
    };
    const Case cases[] = {
        {"missing file", (folder.parent_path() / "tarnwick-no-such-library.so").string(), ""},
        {"name found nowhere", "tarnwick-no-such-library.so", ""},
        {"folder", folder.string(), "通常のファイルではないため読み込みません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(loadLibrary(c.library, reason), nullptr);
        EXPECT_FALSE(reason.empty());
        EXPECT_TRUE(reason.starts_with(c.reasonStart)) << reason;
    }
    std::filesystem::remove(folder);
}

#if defined(_WIN32)
// Windows looks for a name alone in the folders of PATH too, and the
// library's own folder serves its dependencies.
TEST(SharedLibrary, NameAloneIsFoundOnPath) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "tarnwick-platform-path";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(TARNWICK_PROBE_LIBRARY, folder / "tarnwick-probe-on-path.dll",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string path = environmentVariable("PATH").value_or("");
    setEnvironmentVariable("PATH", "C:\\nonexistent;" + folder.string() + ";" + path);
    std::string reason;
    void* library = loadLibrary("tarnwick-probe-on-path.dll", reason);
    setEnvironmentVariable("PATH", path);
    ASSERT_NE(library, nullptr) << reason;
    EXPECT_NE(librarySymbol(library, "tarnwickProbeAnswer"), nullptr);
}
#endif

TEST(LocalTime, IsTheCalendarsLocalTime) {
    const std::time_t t = 1'700'000'000;
    const std::tm mine = localTime(t);
    const std::tm expected = *std::localtime(&t); // one thread here
    EXPECT_EQ(mine.tm_year, expected.tm_year);
    EXPECT_EQ(mine.tm_yday, expected.tm_yday);
    EXPECT_EQ(mine.tm_hour, expected.tm_hour);
    EXPECT_EQ(mine.tm_min, expected.tm_min);
}

TEST(Environment, KeepsTextWholeAndForgetsRemovedVariables) {
    const char* name = "TARNWICK_PLATFORM_TEST";
    const std::string value = "C:\\Oracle\\製品\\19c;ä"; // beyond any one code page
    setEnvironmentVariable(name, value);
    EXPECT_EQ(environmentVariable(name), value);
    unsetEnvironmentVariable(name);
    EXPECT_EQ(environmentVariable(name), std::nullopt);
}

// Sends this process the system's request to end.
bool requestTermination() {
#if defined(_WIN32)
    // A console of its own, so that the event reaches no other process.
    static const bool alone = [] {
        FreeConsole();
        return AllocConsole() != 0;
    }();
    return alone && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) != 0;
#else
    return std::raise(SIGTERM) == 0;
#endif
}

bool waitFor(const std::atomic<int>& count, int wanted) {
    for (int i = 0; i < 500 && count.load() < wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return count.load() >= wanted;
}

TEST(TerminationRequests, AreKeptUntilWatchedThenPassedOn) {
    installTerminationRequests();
    if (!requestTermination())
        GTEST_SKIP() << "the system sends no console control event here (Wine without a console)";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<int> received{0};
    watchTerminationRequests([&] { ++received; });
    EXPECT_TRUE(waitFor(received, 1)) << "a request before watching was lost";
    ASSERT_TRUE(requestTermination());
    EXPECT_TRUE(waitFor(received, 2));
    unwatchTerminationRequests();
    const int seen = received.load();
    ASSERT_TRUE(requestTermination());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(received.load(), seen);
}

} // namespace
} // namespace tarnwick::platform
