/*
 * Creates a temporary file in the system temp folder and returns a C runtime descriptor for it,
 * with `folder` set to that temp folder. The file is opened exclusively and is deleted when its
 * last handle closes. Each name joins the prefix, the process id, a counter shared by all threads
 * of the process and a random number. A name that already exists is retried, up to 100 times. Any
 * other failure sets errno and returns -1.
 */
#include "ScratchFile.h"

#include "WindowsFiles.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <random>

namespace tarnwick::platform {

int openScratchFile(const std::string& namePrefix, std::string& folder) {
    wchar_t dir[MAX_PATH + 2];
    // On success the length excludes the terminator. When the buffer is too small, the call
    // returns the size it needs, which is larger than MAX_PATH + 1. The path it gives ends in a
    // backslash, so the prefix is appended directly.
    const DWORD length = GetTempPathW(MAX_PATH + 2, dir);
    if (length == 0 || length > MAX_PATH + 1)
        return windows::lastErrno(), -1;
    folder = fromPath(std::filesystem::path(std::wstring(dir, length)));
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = std::wstring(dir, length) + windows::widePath(namePrefix) +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(counter++) + L"-" + std::to_wstring(random());
        HANDLE handle =
            CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Only a collision (ERROR_FILE_EXISTS, from CREATE_NEW) tries another name; every other
        // error ends the attempt.
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return windows::lastErrno(), -1;
        }
        // On success the descriptor owns the handle. On failure the handle is still ours, and
        // closing it deletes the file.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
        if (fd < 0) {
            CloseHandle(handle);
            errno = EMFILE;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// This does nothing: on Windows the whole file is released only when it closes.
void discardRange(int, std::uint64_t, std::uint64_t) {
    // A file that is not sparse cannot give a range back; it all goes when
    // the file closes.
}

} // namespace tarnwick::platform
