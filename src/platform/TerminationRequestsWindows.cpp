#include "TerminationRequests.h"

#include <mutex>
#include <windows.h>

namespace tarnwick::platform {

namespace {

std::mutex watching;
std::function<void()> watcher; // under `watching`
bool pending = false;          // under `watching`

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    {
        const std::lock_guard lock(watching);
        if (watcher)
            watcher();
        else
            pending = true;
    }
    // The process ends when this returns: wait until it ends by itself
    // (ExitProcess ends this thread) or the system's limit passes.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

void installTerminationRequests() {
    SetConsoleCtrlHandler(onControl, TRUE);
}

void watchTerminationRequests(std::function<void()> notify) {
    const std::lock_guard lock(watching);
    watcher = std::move(notify);
    if (pending && watcher) {
        pending = false;
        watcher();
    }
}

void unwatchTerminationRequests() {
    const std::lock_guard lock(watching);
    watcher = nullptr;
}

bool sessionEndComesToTheWindows() {
    return true;
}

} // namespace tarnwick::platform
