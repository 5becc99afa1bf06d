#include "DescriptorIo.h"

#include "WindowsFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>

namespace tarnwick::platform {

using windows::handleOf;
using windows::lastErrno;

namespace {

// One ReadFile/WriteFile moves at most this much: DWORD counts.
constexpr size_t MaxMove = size_t{1} << 30;

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

ssize_t readWith(int fd, char* into, size_t size, OVERLAPPED* where) {
    HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    DWORD got = 0;
    if (!ReadFile(handle, into, static_cast<DWORD>(size < MaxMove ? size : MaxMove), &got, where)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
            return 0;
        errno = windows::errnoFrom(error);
        return -1;
    }
    return static_cast<ssize_t>(got);
}

ssize_t writeWith(int fd, const char* from, size_t size, OVERLAPPED* where) {
    HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    DWORD put = 0;
    if (!WriteFile(handle, from, static_cast<DWORD>(size < MaxMove ? size : MaxMove), &put, where))
        return lastErrno(), -1;
    return static_cast<ssize_t>(put);
}

} // namespace

bool describe(int fd, DescriptorInfo& info) {
    HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    info = {};
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return lastErrno(), false;
    if (type != FILE_TYPE_DISK)
        return true;
    BY_HANDLE_FILE_INFORMATION file{};
    if (!GetFileInformationByHandle(handle, &file))
        return lastErrno(), false;
    info.regular = (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (info.regular)
        info.size = std::uint64_t{file.nFileSizeHigh} << 32 | file.nFileSizeLow;
    return true;
}

ssize_t readSome(int fd, char* into, size_t size) {
    return readWith(fd, into, size, nullptr);
}

ssize_t writeSome(int fd, const char* from, size_t size) {
    return writeWith(fd, from, size, nullptr);
}

ssize_t readAt(int fd, char* into, size_t size, std::uint64_t offset) {
    OVERLAPPED where = at(offset);
    return readWith(fd, into, size, &where);
}

ssize_t writeAt(int fd, const char* from, size_t size, std::uint64_t offset) {
    OVERLAPPED where = at(offset);
    return writeWith(fd, from, size, &where);
}

std::int64_t offsetOf(int fd) {
    HANDLE handle = handleOf(fd);
    LARGE_INTEGER position{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        errno = ESPIPE;
        return -1;
    }
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT))
        return lastErrno(), -1;
    return position.QuadPart;
}

void seekTo(int fd, std::uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    SetFilePointerEx(handleOf(fd), to, nullptr, FILE_BEGIN);
}

int openForReading(const std::string& path) {
    // Others may go on writing, renaming or deleting the file while it is
    // read, as on Linux.
    HANDLE handle = CreateFileW(windows::widePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastErrno(), -1;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

void closeDescriptor(int fd) {
    _close(fd);
}

} // namespace tarnwick::platform
