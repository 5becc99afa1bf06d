/*
 * Gets a descriptor's identity from fstat: only a regular file gets its device and inode, and a
 * failing fstat means Unknown unless the descriptor is closed.
 */
#include "FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>

namespace tarnwick::platform {

FileIdentity identityOf(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return {errno == EBADF ? FileIdentity::Kind::NotAFile : FileIdentity::Kind::Unknown};
    if (!S_ISREG(info.st_mode))
        return {};
    return {FileIdentity::Kind::File, static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace tarnwick::platform
