/*
 * Holds the Windows helpers: Win32-to-errno mapping, the handle behind a C runtime descriptor,
 * wide paths, and an owner test. lastErrno lets Windows code return -1 with errno set, as on
 * POSIX. ownedByUser reads the owner SID from the file's security descriptor and the user SID from
 * the process token, then compares them with EqualSid. When they differ, it renders the owner as
 * SID text for messages.
 */
#include "WindowsFiles.h"

#include <aclapi.h>
#include <cerrno>
#include <io.h>
#include <memory>
#include <sddl.h>

namespace tarnwick::platform::windows {

// Several Win32 errors share one errno; for example, a sharing or lock violation reads as EACCES.
// Any error not listed becomes EIO.
int errnoFrom(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
        return ENOMEM;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EOPNOTSUPP;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    default:
        return EIO;
    }
}

int lastErrno() {
    // Returning the value lets callers write `return lastErrno(), -1`.
    errno = errnoFrom(GetLastError());
    return errno;
}

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

std::wstring widePath(const std::string& path) {
    return toPath(path).native();
}

namespace {

std::string sidText(PSID sid) {
    LPSTR text = nullptr;
    // Gives "?" when there is no SID or the conversion fails.
    if (!sid || !ConvertSidToStringSidA(sid, &text))
        return "?";
    // The text is copied before LocalFree releases the system's buffer.
    std::string out = text;
    LocalFree(text);
    return out;
}

} // namespace

bool ownedByUser(HANDLE handle, std::string* owner) {
    PSID ownerSid = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &ownerSid, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        if (owner)
            *owner = "?";
        return false;
    }
    // ownerSid points inside this descriptor, so the descriptor is kept until the end of the
    // function.
    std::unique_ptr<void, decltype(&LocalFree)> freeDescriptor(descriptor, &LocalFree);
    HANDLE token = nullptr;
    bool same = false;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        // The first call, with no buffer, only reports the size. The buffer is then allocated with
        // at least one byte and queried again.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::unique_ptr<unsigned char[]> user(new unsigned char[size ? size : 1]);
        if (size && GetTokenInformation(token, TokenUser, user.get(), size, &size))
            same = EqualSid(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, ownerSid);
        CloseHandle(token);
    }
    // `owner` is written only when the user differs or could not be read, including when the token
    // cannot be opened. On a match it is left untouched.
    if (!same && owner)
        *owner = sidText(ownerSid);
    return same;
}

} // namespace tarnwick::platform::windows
