#include "DescriptorIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform {

bool describe(int fd, DescriptorInfo& info) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    info.regular = S_ISREG(st.st_mode);
    info.size = info.regular && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

ssize_t readSome(int fd, char* into, size_t size) {
    return ::read(fd, into, size);
}

ssize_t writeSome(int fd, const char* from, size_t size) {
    return ::write(fd, from, size);
}

ssize_t readAt(int fd, char* into, size_t size, std::uint64_t offset) {
    return ::pread(fd, into, size, static_cast<off_t>(offset));
}

ssize_t writeAt(int fd, const char* from, size_t size, std::uint64_t offset) {
    return ::pwrite(fd, from, size, static_cast<off_t>(offset));
}

std::int64_t offsetOf(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}

void seekTo(int fd, std::uint64_t offset) {
    lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}

int openForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

void closeDescriptor(int fd) {
    ::close(fd);
}

} // namespace tarnwick::platform
