// Whole-file reads and writes under real failures: a child process with a
// file-size limit (writes past it fail with EFBIG, as on a full disk), a
// process killed in the middle of a save, and paths that are no regular file.
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace filebytes = tarnwick::filebytes;

namespace {

class ScratchDir {
public:
    ScratchDir() {
        char name[] = "/tmp/filebytes.XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~ScratchDir() {
        ::chmod(path_.c_str(), 0700);
        for (const std::string& entry : entries())
            ::unlink((path_ + "/" + entry).c_str());
        ::rmdir(path_.c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(path_.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }

private:
    std::string path_;
};

void putFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

std::string fileBytes(const std::string& path) {
    return filebytes::read(path).value_or("<unreadable>");
}

std::string pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i % 61);
    return bytes;
}

// Runs `body` in a child process whose files may not grow past `limit`
// bytes; returns the errno value the body returns as the child's exit code.
int inSizeLimitedChild(rlim_t limit, const std::function<std::error_code()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        std::error_code error = body();
        ::_exit(error ? (error.value() & 0xff) : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

} // namespace

TEST(FileBytesRead, RegularFilesOnly) {
    ScratchDir dir;
    putFile(dir.file("afiedt.buf"), std::string("select 1\r\n/\r\n\0\x1a", 15));
    EXPECT_EQ(filebytes::read(dir.file("afiedt.buf")), std::string("select 1\r\n/\r\n\0\x1a", 15));

    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("zero").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("fifo").c_str(), dir.file("to-fifo").c_str()), 0);
    // Each would block or never end if it were read.
    for (const std::string& path : {dir.file("fifo"), dir.file("zero"), dir.file("to-fifo"),
                                    std::string("/dev/null"), dir.path(), dir.file("missing")})
        EXPECT_EQ(filebytes::read(path), std::nullopt) << path;
}

TEST(FileBytesWrite, ReplacesKeepingModeAndLinks) {
    ScratchDir dir;
    std::string path = dir.file("Tarnwick.ini");
    putFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_FALSE(filebytes::write(path, "new bytes"));
    EXPECT_EQ(fileBytes(path), "new bytes");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // Through a symlink: the file it names changes, the link stays.
    ASSERT_EQ(::symlink(path.c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(filebytes::write(dir.file("link"), "via link"));
    EXPECT_EQ(fileBytes(path), "via link");
    ASSERT_EQ(::lstat(dir.file("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // A new file, and an empty text.
    EXPECT_FALSE(filebytes::write(dir.file("new"), ""));
    EXPECT_EQ(fileBytes(dir.file("new")), "");
    EXPECT_EQ(dir.entries().size(), 3u); // no temporary file left
}

TEST(FileBytesWrite, RefusesWhatIsNoRegularFile) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(filebytes::write(dir.file("fifo"), "x"), std::errc::invalid_argument);
    EXPECT_EQ(filebytes::write(dir.path(), "x"), std::errc::invalid_argument);
    EXPECT_EQ(filebytes::write(dir.file("no/such/dir"), "x"), std::errc::no_such_file_or_directory);
}

// A write that runs out of room leaves the old bytes, whichever road it
// takes and whether the buffer fails on its first or a later block.
TEST(FileBytesWrite, FailedWriteKeepsOldBytes) {
    struct Case {
        const char* name;
        size_t oldSize;
        size_t newSize;
        bool inPlace;
    };
    const rlim_t limit = 16384;
    for (const Case& c : {
             Case{"settings, replacing", 35, 20000, false},
             Case{"buffer, replacing", 16663, 40000, false},
             Case{"settings, in place", 35, 20000, true},
             Case{"buffer, in place", 16000, 16663, true},
         }) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.file("afiedt.buf");
        std::string old = pattern(c.oldSize, 'a');
        putFile(path, old);
        std::string replacement = pattern(c.newSize, 'A');
        int error = inSizeLimitedChild(limit, [&] {
            return c.inPlace ? filebytes::writeInPlace(path, replacement)
                             : filebytes::write(path, replacement);
        });
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"afiedt.buf"});

        // Within the limit the same call succeeds.
        std::string fits = pattern(limit / 2, 'x');
        EXPECT_EQ(inSizeLimitedChild(limit,
                                     [&] {
                                         return c.inPlace ? filebytes::writeInPlace(path, fits)
                                                          : filebytes::write(path, fits);
                                     }),
                  0);
        EXPECT_EQ(fileBytes(path), fits);
    }
}

TEST(FileBytesWrite, ReadOnlyDirectoryWritesInPlace) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only directory";
    ScratchDir dir;
    std::string path = dir.file("afiedt.buf");
    putFile(path, pattern(16000, 'a'));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    EXPECT_FALSE(filebytes::write(path, "short"));
    EXPECT_EQ(fileBytes(path), "short");
    EXPECT_EQ(
        inSizeLimitedChild(16384, [&] { return filebytes::write(path, pattern(20000, 'A')); }),
        EFBIG);
    EXPECT_EQ(fileBytes(path), "short");
}

// kill -9 at random moments of a 10 MB save: the file is always one whole
// version, never a torn one.
TEST(FileBytesWrite, KilledSaveLeavesOldOrNew) {
    ScratchDir dir;
    std::string path = dir.file("afiedt.buf");
    const std::string a = pattern(10 << 20, 'a');
    const std::string b = pattern(10 << 20, 'A').substr(0, (10 << 20) - 4096);
    putFile(path, a);
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMs(0, 120);
    int torn = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0;; ++i)
                if (filebytes::write(path, i % 2 ? a : b))
                    ::_exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::string now = fileBytes(path);
        if (now != a && now != b)
            ++torn;
    }
    EXPECT_EQ(torn, 0);
}
