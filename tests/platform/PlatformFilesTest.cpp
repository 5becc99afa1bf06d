// The file concerns of src/platform, tested through their headers so that
// the same tests run on Linux and, cross-built, on Windows.
#include "DescriptorIo.h"
#include "FileIdentity.h"
#include "HeldMappedFile.h"
#include "NativePath.h"
#include "ScratchFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace tarnwick::platform;
namespace fs = std::filesystem;

// Each test gets its own freshly made folder under the system temporary directory, and `TearDown`
// removes it.
class PlatformFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Before any test points the temporary folder elsewhere.
        static const fs::path base = fs::temp_directory_path();
        // A random number keeps folders apart between runs; a name that is already taken is reused
        // without any check.
        dir_ = base / ("tarnwick-platform-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Uses the `error_code` overload so that a failed removal does not throw during teardown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return fromPath(dir_ / name); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_))
            out.push_back(fromPath(entry.path().filename()));
        return out;
    }
    // Points the scratch files at this test's folder.
    void useAsTemporaryFolder() const {
#ifdef _WIN32
        // Sets the process environment, which affects where every later scratch file in the
        // process is made.
        _wputenv_s(L"TMP", dir_.c_str());
        _wputenv_s(L"TEMP", dir_.c_str());
#else
        setenv("TMPDIR", dir_.c_str(), 1);
#endif
    }
    static void write(const std::string& file, const std::string& bytes) {
        std::ofstream(toPath(file), std::ios::binary) << bytes;
    }

    fs::path dir_;
};

// Both branches return 0 on success; on Windows the pipe has a 4096-byte buffer in binary mode.
int pipeEnds(int ends[2]) {
#ifdef _WIN32
    return _pipe(ends, 4096, _O_BINARY);
#else
    return pipe(ends);
#endif
}

TEST_F(PlatformFilesTest, FileIdentityTellsTheSameFileApartFromOthers) {
    write(path("a"), "a");
    write(path("b"), "b");
    const int a1 = openForReading(path("a"));
    const int a2 = openForReading(path("a"));
    const int b = openForReading(path("b"));
    int ends[2];
    ASSERT_EQ(pipeEnds(ends), 0);
    ASSERT_TRUE(a1 >= 0 && a2 >= 0 && b >= 0);

    using Kind = FileIdentity::Kind;
    EXPECT_EQ(identityOf(a1).kind, Kind::File);
    EXPECT_EQ(identityOf(ends[0]).kind, Kind::NotAFile);
    // Descriptor 1000 is expected to be unopened in the test process.
    EXPECT_EQ(identityOf(1000).kind, Kind::NotAFile) << "no descriptor there";
    const FileIdentity unknown{Kind::Unknown};
    struct Row {
        const char* name;
        FileIdentity left;
        FileIdentity right;
        bool same;
    } rows[] = {
        {"one file through two descriptors", identityOf(a1), identityOf(a2), true},
        {"two files", identityOf(a1), identityOf(b), false},
        {"a file and a pipe", identityOf(a1), identityOf(ends[1]), false},
        {"the two ends of a pipe", identityOf(ends[0]), identityOf(ends[1]), false},
        {"a file and one that cannot be told", identityOf(a1), unknown, true},
        {"a pipe and one that cannot be told", identityOf(ends[0]), unknown, false},
    };
    // Each pair is checked in both orders, so `mightBeSame` must be symmetric. An Unknown identity
    // counts as possibly the same as a file, but not as a pipe.
    for (const Row& row : rows) {
        EXPECT_EQ(mightBeSame(row.left, row.right), row.same) << row.name;
        EXPECT_EQ(mightBeSame(row.right, row.left), row.same) << row.name;
    }
    for (int fd : {a1, a2, b, ends[0], ends[1]})
        closeDescriptor(fd);
}

TEST_F(PlatformFilesTest, ScratchFileHoldsBytesAndLeavesNothing) {
    useAsTemporaryFolder();
    std::string folder;
    // `openScratchFile` fills `folder` with the directory it used; trailing separators are trimmed
    // before comparing it with the test folder.
    const int fd = openScratchFile("tarnwick-test-", folder);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    std::string named = folder;
    while (named.size() > 1 && (named.back() == '/' || named.back() == '\\'))
        named.pop_back();
    EXPECT_EQ(toPath(named).lexically_normal(), dir_.lexically_normal()) << folder;

    // The explicit length of 6 keeps the embedded NUL, and the CR LF and 0x1a bytes show that no
    // text-mode translation happens.
    const std::string bytes = std::string("a\r\n\x1a\0z", 6);
    // Writing at 1 MiB into an empty file shows that positioned writes can go past the end;
    // reading 6 bytes further on returns 0.
    ASSERT_EQ(writeAt(fd, bytes.data(), bytes.size(), 1 << 20), 6);
    char back[6] = {};
    ASSERT_EQ(readAt(fd, back, 6, 1 << 20), 6);
    EXPECT_EQ(std::string(back, 6), bytes) << "bytes unchanged, no CR LF or Ctrl-Z rules";
    EXPECT_EQ(readAt(fd, back, 6, (1 << 20) + 6), 0) << "the end";

    // No other open of it succeeds (Linux: it has no name to open).
    for (const std::string& name : names())
        EXPECT_FALSE(std::ifstream(dir_ / name).is_open()) << name;
    // Closing the only descriptor must leave the folder empty.
    closeDescriptor(fd);
    EXPECT_TRUE(names().empty());
}

TEST_F(PlatformFilesTest, HeldMappedFileIsHeldUntilItsHolderGoes) {
    const std::string file = path("ring");
    int error = 0;
    auto held = HeldMappedFile::create(file, 8192, error);
    ASSERT_TRUE(held) << std::strerror(error);
    std::memcpy(held->bytes() + 4096, "kept", 4);
    // The file appears on disk once `publish` returns 0.
    ASSERT_EQ(held->publish(), 0);
    EXPECT_TRUE(fs::exists(dir_ / "ring"));
    EXPECT_FALSE(HeldMappedFile::adopt(file)) << "held by its maker";
    // A second file of that name is refused, when made or when named.
    int again = 0;
    auto second = HeldMappedFile::create(file, 8192, again);
    // A second maker may fail at `create`, or else its `publish` must report EEXIST.
    EXPECT_TRUE(!second || second->publish() == EEXIST);
    second.reset();
    // Releasing the maker does not delete the file, so the adopt that follows finds it with its
    // contents.
    held.reset();

    auto adopted = HeldMappedFile::adopt(file);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->size(), 8192u);
    char word[4] = {};
    ASSERT_TRUE(adopted->readAt(4096, word, 4));
    EXPECT_EQ(std::string(word, 4), "kept");
    // Offset 8190 plus 4 bytes passes the 8192-byte size, so the read is refused.
    EXPECT_FALSE(adopted->readAt(8190, word, 4)) << "past the end";
    ASSERT_TRUE(adopted->map());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(adopted->bytes()) + 4096, 4), "kept");
    EXPECT_FALSE(HeldMappedFile::adopt(file)) << "held by its adopter";
    // `remove` deletes the file; once the adopter is gone, the folder is empty and the name cannot
    // be adopted again.
    adopted->remove();
    adopted.reset();
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(HeldMappedFile::adopt(file));
}

TEST_F(PlatformFilesTest, HeldMappedFileThatCannotBeMadeLeavesNothing) {
    int error = 0;
    // The parent folder does not exist, so `create` fails with ENOENT.
    EXPECT_FALSE(HeldMappedFile::create(path("missing/ring"), 8192, error));
    EXPECT_EQ(error, ENOENT);
    // More than any disk here holds: refused at once, never a fault later.
    EXPECT_FALSE(HeldMappedFile::create(path("huge"), std::uint64_t{1} << 60, error));
    EXPECT_NE(error, 0);
    // Neither failed `create` leaves a file behind.
    EXPECT_TRUE(names().empty());
}

} // namespace
