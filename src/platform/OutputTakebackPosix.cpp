/*
 * Decides when it is built whether output written to a descriptor afterwards can be undone. A
 * regular file that sits at its end, or is in append mode, keeps its size, and takeBack() cuts the
 * file back to that size and seeks there.
 */
#include "OutputTakeback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform {

OutputTakeback::OutputTakeback(int fd) : fd_(fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return;
    if (S_ISCHR(info.st_mode)) {
        struct stat null {};
        possible_ =
            stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == info.st_rdev;
        return;
    }
    if (!S_ISREG(info.st_mode))
        return;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    const bool appending = (fcntl(fd, F_GETFL) & O_APPEND) != 0;
    if (at >= 0 && (appending || at == info.st_size)) {
        size_ = info.st_size;
        regular_ = true;
        possible_ = true;
    }
}

void OutputTakeback::takeBack() const {
    if (regular_ && ftruncate(fd_, static_cast<off_t>(size_)) == 0)
        lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
}

} // namespace tarnwick::platform
