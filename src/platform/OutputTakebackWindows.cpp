/*
 * Makes the same decision on Windows. Only a disk file that is no folder and whose file pointer is
 * at its end keeps its size. takeBack() moves the pointer back to that size and ends the file
 * there.
 */
#include "OutputTakeback.h"

#include "WindowsFiles.h"

namespace tarnwick::platform {

OutputTakeback::OutputTakeback(int fd) : fd_(fd) {
    HANDLE handle = windows::handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER at{};
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT))
        return;
    const std::int64_t size =
        static_cast<std::int64_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
    // The size built from its two 32-bit halves must equal the pointer. Append mode is not looked
    // at here, unlike the POSIX form.
    if (at.QuadPart == size) {
        size_ = size;
        regular_ = true;
        possible_ = true;
    }
}

void OutputTakeback::takeBack() const {
    HANDLE handle = windows::handleOf(fd_);
    LARGE_INTEGER to{};
    to.QuadPart = size_;
    if (regular_ && SetFilePointerEx(handle, to, nullptr, FILE_BEGIN))
        SetEndOfFile(handle);
}

} // namespace tarnwick::platform
