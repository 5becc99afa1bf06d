#include "ByteStreams.h"

#include "DescriptorIo.h"

#include <cerrno>

namespace tarnwick::convert::cli {

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = platform::writeSome(fd, bytes.data(), bytes.size());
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
