/*
 * Checks another process on Windows by opening it with limited query rights. It must still be
 * running, and its image path must equal this process's, ignoring case. Any step that fails means
 * no.
 */
#include "ProcessAlive.h"

#include <string>
#include <windows.h>

namespace tarnwick::platform {
namespace {

std::wstring imageOf(HANDLE process) {
    std::wstring name(32768, L'\0');
    DWORD size = static_cast<DWORD>(name.size());
    // On success `size` holds the characters written without the terminator, which is used to
    // shorten the buffer.
    if (!QueryFullProcessImageNameW(process, 0, name.data(), &size))
        return {};
    name.resize(size);
    return name;
}

} // namespace

long currentProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

bool runsThisProgram(long pid) {
    if (pid <= 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // A process that has ended, or that cannot be opened, is not a running copy.
    if (!process)
        return false;
    DWORD code = 0;
    // An exit code of STILL_ACTIVE means the process has not ended. The other image is read only
    // then, and the handle is closed before the comparison.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    const std::wstring other = running ? imageOf(process) : std::wstring();
    CloseHandle(process);
    const std::wstring self = imageOf(GetCurrentProcess());
    return running && !other.empty() && !self.empty() &&
           CompareStringOrdinal(self.c_str(), static_cast<int>(self.size()), other.c_str(),
                                static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

} // namespace tarnwick::platform
