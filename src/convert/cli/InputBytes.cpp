#include "InputBytes.h"

#include "ByteStreams.h"

#include <cerrno>
#include <fcntl.h>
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
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // A shared standard input is read from where it stands.
        const off_t start = lseek(fd, 0, SEEK_CUR);
        if (start >= 0) {
            start_ = start;
            buffer_.reserve(PieceBytes);
            return 0;
        }
    }
    held_ = true;
    return readAll(fd, buffer_);
}

int InputBytes::openFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ownsFd_ = true;
    return open(fd);
}

int InputBytes::forEachPiece(const std::function<bool(std::string_view)>& take) {
    if (!held_)
        return readFilePieces(take);
    std::string_view rest = buffer_.view();
    while (!rest.empty()) {
        const std::string_view piece = rest.substr(0, PieceBytes);
        rest.remove_prefix(piece.size());
        if (!take(piece))
            break;
    }
    return 0;
}

int InputBytes::readFilePieces(const std::function<bool(std::string_view)>& take) {
    char* const room = buffer_.spare(PieceBytes);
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
