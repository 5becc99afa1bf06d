#include "InputBytes.h"

#include "ByteStreams.h"
#include "DescriptorIo.h"
#include "ScratchFile.h"

#include <cerrno>
#include <string>

namespace tarnwick::convert::cli {

using namespace tarnwick::platform;

InputBytes::~InputBytes() {
    if (ownsFd_)
        closeDescriptor(fd_);
}

int InputBytes::open(int fd) {
    fd_ = fd;
    identity_ = identityOf(fd);
    DescriptorInfo info;
    if (describe(fd, info) && info.regular && info.size > 0) {
        // A shared standard input is read from where it stands.
        const int64_t start = offsetOf(fd);
        if (start >= 0) {
            start_ = static_cast<uint64_t>(start);
            if (info.size >= LargePagesFrom)
                buffer_.reserveLargePages(PieceBytes);
            else
                buffer_.reserve(PieceBytes);
            return 0;
        }
    }
    buffer_.reserve(PieceBytes);
    return spill(fd);
}

bool InputBytes::isSameFile(int fd) const {
    return mightBeSame(identity_, identityOf(fd));
}

int InputBytes::spill(int fd) {
    failedStep_ = Step::Spill;
    std::string folder;
    const int copy = openScratchFile("tarnwick-convert.", folder);
    if (copy < 0)
        return errno;
    // From here on the copy is the input; `fd` is closed here if owned.
    const bool ownedSource = ownsFd_;
    fd_ = copy;
    ownsFd_ = true;
    start_ = 0;

    char* const room = buffer_.room(PieceBytes);
    int error = 0;
    for (;;) {
        const ssize_t got = readSome(fd, room, PieceBytes);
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
        closeDescriptor(fd);
    return error;
}

int InputBytes::openFile(const std::string& path) {
    const int fd = openForReading(path);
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
    DescriptorInfo info;
    if (!describe(fd_, info) || info.size <= start_)
        return 0;
    return info.size - start_;
}

ssize_t InputBytes::readAt(uint64_t at, char* into, size_t size) const {
    for (;;) {
        const ssize_t got = platform::readAt(fd_, into, size, start_ + at);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

void InputBytes::leaveOffsetAt(uint64_t at) const {
    seekTo(fd_, start_ + at);
}

int InputBytes::readFilePieces(const std::function<bool(std::string_view)>& take) {
    char* const room = buffer_.room(PieceBytes);
    uint64_t at = start_;
    for (;;) {
        const ssize_t got = platform::readAt(fd_, room, PieceBytes, at);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        at += static_cast<uint64_t>(got);
        if (!take({room, static_cast<size_t>(got)}))
            return 0;
    }
    // Where a reader of the whole file would leave the shared offset.
    seekTo(fd_, at);
    return 0;
}

} // namespace tarnwick::convert::cli
