#pragma once
// What the Windows forms of this folder share: errno values from Win32
// errors (so that callers see the same codes on both systems), the handle
// under a C runtime descriptor, wide paths, and the owner test that stands
// in for st_uid == geteuid(). Included by *Windows.cpp only.
#include "NativePath.h"

#include <string>
#include <windows.h>

namespace tarnwick::platform::windows {

// The errno value closest to a Win32 error (EIO when none is).
int errnoFrom(DWORD error);

// Sets errno from GetLastError() and returns it.
int lastErrno();

// The handle under descriptor `fd`, or INVALID_HANDLE_VALUE.
HANDLE handleOf(int fd);

// The path as CreateFileW takes it.
std::wstring widePath(const std::string& path);

// Whether the owner of the object behind `handle` (opened with READ_CONTROL)
// is the user this process runs as. False when either cannot be read; then
// or when it is another, `owner` (if given) receives the owner's SID as
// text, or "?".
bool ownedByUser(HANDLE handle, std::string* owner = nullptr);

} // namespace tarnwick::platform::windows
