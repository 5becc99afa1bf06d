#include "PathKind.h"

#include "WindowsFiles.h"

namespace tarnwick::platform {

PathKind kindOfPath(const std::string& path) {
    HANDLE handle = CreateFileW(windows::widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        return {PathKind::Kind::Unknown, windows::errnoFrom(error)};
    }
    // A device (NUL, CON, a pipe) is no file on a disk and has no file
    // information to ask for: it is another kind of file, said so at once.
    BY_HANDLE_FILE_INFORMATION info{};
    PathKind kind{PathKind::Kind::Other};
    if (GetFileType(handle) != FILE_TYPE_DISK)
        kind = {PathKind::Kind::Other};
    else if (!GetFileInformationByHandle(handle, &info))
        kind = {PathKind::Kind::Unknown, windows::errnoFrom(GetLastError())};
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        kind = {PathKind::Kind::Directory};
    else
        kind = {PathKind::Kind::Regular};
    CloseHandle(handle);
    return kind;
}

} // namespace tarnwick::platform
