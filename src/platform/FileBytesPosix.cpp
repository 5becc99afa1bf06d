#include "FileBytes.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::filebytes {
namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Closes on scope exit unless released; close errors there are of no use.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result: a write-back error may surface here.
    std::error_code close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code() : lastError();
    }

private:
    int fd_;
};

std::error_code writeAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return {};
}

std::error_code readAll(int fd, std::string& out) {
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            return {};
        out.append(chunk, static_cast<size_t>(n));
    }
}

// The file a symlink finally names, so that writing replaces that file and
// keeps the link; the path itself when it is no symlink or names nothing.
std::string resolvedTarget(const std::string& path) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string target(real);
    std::free(real);
    return target;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new, empty file beside `target`, created with `mode` less the umask;
// never through a link planted at its name.
int createTemporary(const std::string& target, std::string& name, mode_t mode = 0666) {
    static std::atomic<unsigned> counter{0};
    size_t slash = target.rfind('/');
    std::string prefix = slash == std::string::npos
                             ? "." + target
                             : target.substr(0, slash + 1) + "." + target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "~";
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void syncDirectory(const std::string& path) {
    // Makes the rename durable; filesystems that cannot sync a directory
    // report an error that changes nothing for the caller.
    int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::error_code writeReplacing(const std::string& target, std::string_view bytes,
                               const struct stat* old, int temporaryFd,
                               const std::string& temporary) {
    Descriptor fd(temporaryFd);
    std::error_code error;
    if (old && ::fchmod(fd.get(), old->st_mode & 07777) != 0)
        error = lastError();
    if (!error)
        error = writeAllAt(fd.get(), bytes, 0);
    if (!error && ::fsync(fd.get()) != 0)
        error = lastError();
    if (std::error_code closed = fd.close(); !error)
        error = closed;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = lastError();
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    syncDirectory(target);
    return {};
}

} // namespace

std::optional<std::string> read(const std::string& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    struct stat info;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    if (readAll(fd.get(), bytes))
        return std::nullopt;
    return bytes;
}

std::error_code write(const std::string& path, std::string_view bytes) {
    std::string target = resolvedTarget(path);
    struct stat old;
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return std::make_error_code(std::errc::invalid_argument);

    std::string temporary;
    int fd = createTemporary(target, temporary);
    if (fd >= 0)
        return writeReplacing(target, bytes, exists ? &old : nullptr, fd, temporary);
    std::error_code error = lastError();
    return exists ? writeInPlace(target, bytes) : error;
}

std::error_code writePrivate(const std::string& path, std::string_view bytes) {
    std::string temporary;
    int fd = createTemporary(path, temporary, 0600);
    if (fd < 0)
        return lastError();
    return writeReplacing(path, bytes, nullptr, fd, temporary);
}

std::error_code writeInPlace(const std::string& path, std::string_view bytes) {
    Descriptor fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return lastError();
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return lastError();
    if (!S_ISREG(info.st_mode))
        return std::make_error_code(std::errc::invalid_argument);
    std::string old;
    old.reserve(static_cast<size_t>(info.st_size));
    if (std::error_code error = readAll(fd.get(), old))
        return error;

    // From here to the end of the sync the file is neither old nor new.
    std::error_code error = writeAllAt(fd.get(), bytes, 0);
    if (!error && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
        error = lastError();
    if (!error && ::fsync(fd.get()) != 0)
        error = lastError();
    if (error) {
        // The old bytes go back over the blocks the file already had, which
        // succeeds where the new, longer text ran out of space.
        if (!writeAllAt(fd.get(), old, 0)) {
            // A failed cut leaves nothing more to try; the error reported is
            // the one above.
            [[maybe_unused]] int cut = ::ftruncate(fd.get(), static_cast<off_t>(old.size()));
        }
        ::fsync(fd.get());
        return error;
    }
    return {};
}

} // namespace tarnwick::filebytes
