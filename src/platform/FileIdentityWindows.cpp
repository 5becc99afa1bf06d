/*
 * Turns a C runtime descriptor into its handle and sorts it by type, so that a disk file that is
 * no folder gets its volume serial and 64-bit index.
 */
#include "FileIdentity.h"

#include "WindowsFiles.h"

namespace tarnwick::platform {

FileIdentity identityOf(int fd) {
    HANDLE handle = windows::handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    // GetFileType gives FILE_TYPE_UNKNOWN both for an odd type and on failure; only a last error
    // set by the call tells the two apart.
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return {FileIdentity::Kind::Unknown};
    if (type != FILE_TYPE_DISK)
        return {}; // a pipe, a console, the null device
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return {FileIdentity::Kind::Unknown};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return {};
    return {FileIdentity::Kind::File, info.dwVolumeSerialNumber,
            std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

} // namespace tarnwick::platform
