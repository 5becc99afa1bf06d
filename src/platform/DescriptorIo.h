#pragma once
// Reading and writing through a descriptor: a POSIX one on Linux, the C
// runtime's on Windows (whose handle does the work), bytes unchanged.
//
// Contract: as read(2), write(2) and pread(2)/pwrite(2): the count of bytes
// moved (0 at the end of the input), or -1 with errno set. EINTR is the
// caller's to retry, as with the system calls. readAt()/writeAt() leave the
// shared offset alone on Linux; on Windows they move it (ReadFile with an
// offset does), so a caller that needs the offset afterwards sets it with
// seekTo(). A pipe whose writer has gone reads as its end on both.
// Thread: any; calls on one descriptor from several threads are safe where
// the system makes them so (pread on Linux; Windows serialises them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tarnwick::platform {

struct DescriptorInfo {
    bool regular = false;   // a regular file (Windows: a disk file, not a folder)
    std::uint64_t size = 0; // its length; 0 for anything else
};

// False, errno set, when the descriptor cannot be asked.
bool describe(int fd, DescriptorInfo& info);

ssize_t readSome(int fd, char* into, size_t size);
ssize_t writeSome(int fd, const char* from, size_t size);
ssize_t readAt(int fd, char* into, size_t size, std::uint64_t offset);
ssize_t writeAt(int fd, const char* from, size_t size, std::uint64_t offset);

// The shared offset, or -1 with errno (a pipe has none).
std::int64_t offsetOf(int fd);
void seekTo(int fd, std::uint64_t offset);

// A descriptor reading `path` (not inherited by children), or -1 with errno.
int openForReading(const std::string& path);
void closeDescriptor(int fd);

} // namespace tarnwick::platform
