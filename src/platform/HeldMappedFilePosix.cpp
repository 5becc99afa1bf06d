/*
 * Holds one exclusive flock on the descriptor from create() or adopt() until the destructor closes
 * it. create() reserves and maps the file at once, while adopt() only locks it and reads its size,
 * so map() must come before bytes() is used. readAt() reads through the descriptor and needs no
 * mapping, and publish() names an unnamed file through /proc/self/fd.
 */
#include "HeldMappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform {

// fd carries the lock; unnamed is true from an O_TMPFILE create() until publish() links the file.
struct HeldMappedFile::Native {
    int fd = -1;
    bool unnamed = false;
};

HeldMappedFile::HeldMappedFile(std::string path, std::uint64_t size, std::unique_ptr<Native> native)
    : path_(std::move(path)), size_(size), native_(std::move(native)) {}

HeldMappedFile::~HeldMappedFile() {
    if (map_)
        munmap(map_, size_);
    ::close(native_->fd); // and with it the lock
}

std::unique_ptr<HeldMappedFile> HeldMappedFile::create(const std::string& path, std::uint64_t size,
                                                       int& error) {
    // Made without a name where the file system can, and named once locked
    // and written: another process never finds a file half made.
    const std::string dir = path.substr(0, path.rfind('/'));
    // With O_TMPFILE this opens the folder and makes a file there with no name; where that fails,
    // the named path is tried with O_EXCL.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // An unnamed file disappears when its descriptor closes, so only a named one is unlinked here.
    auto fail = [&](int code) {
        error = code;
        ::close(fd);
        if (!unnamed)
            ::unlink(path.c_str());
        return nullptr;
    };
    // LOCK_NB turns a lock held elsewhere into an error instead of a wait.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno);
    // posix_fallocate returns its error number and does not set errno, hence rc.
    if (int rc = posix_fallocate(fd, 0, static_cast<off_t>(size)); rc != 0)
        return fail(rc);
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return fail(errno);
    auto native = std::make_unique<Native>();
    native->fd = fd;
    native->unnamed = unnamed;
    auto file = std::unique_ptr<HeldMappedFile>(new HeldMappedFile(path, size, std::move(native)));
    file->map_ = static_cast<unsigned char*>(map);
    return file;
}

int HeldMappedFile::publish() {
    if (!native_->unnamed)
        return 0;
    // The /proc entry for the open descriptor lets linkat give the unnamed file a name; linkat
    // fails when something already exists at the path.
    const std::string self = "/proc/self/fd/" + std::to_string(native_->fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno;
    // Cleared so that a second publish() returns 0 without linking again.
    native_->unnamed = false;
    return 0;
}

std::unique_ptr<HeldMappedFile> HeldMappedFile::adopt(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Once locked, a file already merged and removed by another adopter has
    // no name left.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_nlink == 0) {
        ::close(fd);
        return nullptr;
    }
    auto native = std::make_unique<Native>();
    native->fd = fd;
    return std::unique_ptr<HeldMappedFile>(
        new HeldMappedFile(path, static_cast<std::uint64_t>(st.st_size), std::move(native)));
}

bool HeldMappedFile::readAt(std::uint64_t offset, void* into, size_t length) const {
    // A short read fails like -1 does: asking 16 bytes where only 10 remain gives 10, so false.
    return pread(native_->fd, into, length, static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(length);
}

bool HeldMappedFile::map() {
    if (map_)
        return true;
    void* map = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, native_->fd, 0);
    if (map == MAP_FAILED)
        return false;
    map_ = static_cast<unsigned char*>(map);
    return true;
}

void HeldMappedFile::remove() {
    ::unlink(path_.c_str());
}

} // namespace tarnwick::platform
