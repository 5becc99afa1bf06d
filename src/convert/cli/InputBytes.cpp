#include "InputBytes.h"

#include "ByteStreams.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::convert::cli {

InputBytes::~InputBytes() {
    if (ownsFd_)
        ::close(fd_);
}

int InputBytes::open(int fd) {
    fd_ = fd;
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
        regular_ = S_ISREG(info.st_mode);
        if (regular_ && info.st_size > 0) {
            // A shared standard input is read from where it stands.
            const off_t start = lseek(fd, 0, SEEK_CUR);
            if (start >= 0) {
                start_ = start;
                if (static_cast<uint64_t>(info.st_size) >= LargePagesFrom)
                    buffer_.reserveLargePages(PieceBytes);
                else
                    buffer_.reserve(PieceBytes);
                return 0;
            }
        }
    }
    buffer_.reserve(PieceBytes);
    return spill(fd);
}

bool InputBytes::isSameFile(int fd) const {
    struct stat info {};
    return regular_ && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == device_ &&
           info.st_ino == inode_;
}

int InputBytes::spill(int fd) {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    failedStep_ = Step::Spill;
    int copy = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy < 0) {
        // A file system without O_TMPFILE: a named file, removed at once.
        std::string name = std::string(dir) + "/tarnwick-convert.XXXXXX";
        copy = ::mkostemp(name.data(), O_CLOEXEC);
        if (copy < 0)
            return errno;
        ::unlink(name.c_str());
    }
    // From here on the copy is the input; `fd` is closed here if owned.
    const bool ownedSource = ownsFd_;
    fd_ = copy;
    ownsFd_ = true;
    start_ = 0;

    char* const room = buffer_.room(PieceBytes);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, room, PieceBytes);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failedStep_ = Step::Read;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        if ((error = writeAll(copy, {room, static_cast<size_t>(got)})) != 0)
            break;
    }
    if (ownedSource)
        ::close(fd);
    return error;
}

int InputBytes::openFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ownsFd_ = true;
    return open(fd);
}

int InputBytes::forEachPiece(const std::function<bool(std::string_view)>& take) {
    failedStep_ = Step::Read;
    return readFilePieces(take);
}

uint64_t InputBytes::length() const {
    struct stat info {};
    if (fstat(fd_, &info) != 0 || info.st_size <= start_)
        return 0;
    return static_cast<uint64_t>(info.st_size - start_);
}

ssize_t InputBytes::readAt(uint64_t at, char* into, size_t size) const {
    for (;;) {
        const ssize_t got = ::pread(fd_, into, size, start_ + static_cast<off_t>(at));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

void InputBytes::leaveOffsetAt(uint64_t at) const {
    lseek(fd_, start_ + static_cast<off_t>(at), SEEK_SET);
}

int InputBytes::readFilePieces(const std::function<bool(std::string_view)>& take) {
    char* const room = buffer_.room(PieceBytes);
    off_t at = start_;
    for (;;) {
        const ssize_t got = ::pread(fd_, room, PieceBytes, at);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        at += got;
        if (!take({room, static_cast<size_t>(got)}))
            return 0;
    }
    // Where a reader of the whole file would leave the shared offset.
    lseek(fd_, at, SEEK_SET);
    return 0;
}

} // namespace tarnwick::convert::cli
