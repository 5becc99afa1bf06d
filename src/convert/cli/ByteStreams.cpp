#include "ByteStreams.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::convert::cli {
namespace {

constexpr size_t ReadBlock = size_t{1} << 20;

} // namespace

int readAll(int fd, ByteBuffer& out) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // One byte more than the file, so the end shows without a regrow.
        out.reserve(out.size() + static_cast<size_t>(info.st_size) + 1);
    }
    for (;;) {
        const size_t room = out.capacity() - out.size();
        char* buffer = out.spare(room >= ReadBlock / 4 ? room : ReadBlock);
        const ssize_t got = ::read(fd, buffer, out.capacity() - out.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        out.commit(static_cast<size_t>(got));
    }
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

} // namespace tarnwick::convert::cli
