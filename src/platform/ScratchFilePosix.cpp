/*
 * Opens a scratch file with no name, using O_TMPFILE in $TMPDIR or /tmp. Where that fails it makes
 * a named file with mkostemp and unlinks it at once, so only the descriptor refers to it.
 */
#include "ScratchFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace tarnwick::platform {

int openScratchFile(const std::string& namePrefix, std::string& folder) {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    folder = dir && *dir ? dir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without O_TMPFILE: a named file, removed at once.
        std::string name = folder + "/" + namePrefix + "XXXXXX";
        // mkostemp replaces the trailing XXXXXX in place and opens the result with O_EXCL, mode
        // 0600.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    return fd;
}

void discardRange(int fd, std::uint64_t offset, std::uint64_t length) {
    // KEEP_SIZE leaves the file's length unchanged. A failure, such as a file system without hole
    // punching, is ignored.
    fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
              static_cast<off_t>(length));
}

} // namespace tarnwick::platform
