#include "InputBytes.h"

#include "ByteStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::convert::cli {

InputBytes::~InputBytes() {
    if (mapping_)
        munmap(mapping_, mappedSize_);
}

int InputBytes::load(int fd) {
    struct stat info {};
    // Only a file read from its start is mapped; one whose offset has moved
    // (a shared standard input) is read from where it stands.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        lseek(fd, 0, SEEK_CUR) == 0) {
        const size_t size = static_cast<size_t>(info.st_size);
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped != MAP_FAILED) {
            mapping_ = mapped;
            mappedSize_ = size;
            return 0;
        }
    }
    return readAll(fd, buffer_);
}

int InputBytes::loadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = load(fd);
    ::close(fd);
    return error;
}

std::string_view InputBytes::view() const {
    if (mapping_)
        return {static_cast<const char*>(mapping_), mappedSize_};
    return buffer_.view();
}

} // namespace tarnwick::convert::cli
