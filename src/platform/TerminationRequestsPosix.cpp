/*
 * The SIGTERM handler writes one byte to a nonblocking, close-on-exec pipe. The first watch starts
 * a detached thread that polls the read end, drains it, and then, under the mutex, either calls
 * the watcher or marks a request as pending. Draining every byte at once folds requests that
 * arrive close together into one call. installTerminationRequests must run first; if the pipe
 * could not be made, watching does nothing.
 */
#include "TerminationRequests.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace tarnwick::platform {

namespace {

int pipeFds[2] = {-1, -1};

std::mutex watching;
std::function<void()> watcher; // under `watching`
bool pending = false;          // under `watching`
std::once_flag reading;

extern "C" void onTerminate(int) {
    char byte = 1;
    // write() may be called from a signal handler. With the pipe nonblocking, a full pipe drops
    // the byte instead of blocking, and a full pipe already holds a request.
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
}

void readRequests() {
    for (;;) {
        pollfd request{pipeFds[0], POLLIN, 0};
        // An interrupted poll is retried; any other error ends the thread.
        if (::poll(&request, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        char buffer[16];
        bool received = false;
        // The loop reads until the nonblocking pipe is empty.
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0)
            received = true;
        // A wakeup with nothing read is ignored.
        if (!received)
            continue;
        // notify runs with the lock held, so unwatchTerminationRequests waits until any running
        // call has finished.
        const std::lock_guard lock(watching);
        if (watcher)
            watcher();
        else
            pending = true;
    }
}

} // namespace

void installTerminationRequests() {
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupted.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void watchTerminationRequests(std::function<void()> notify) {
    if (pipeFds[0] < 0)
        return;
    {
        const std::lock_guard lock(watching);
        watcher = std::move(notify);
        // A request kept before any watcher existed is delivered now, once.
        if (pending && watcher) {
            pending = false;
            watcher();
        }
    }
    // Blocked in poll() for the process's life; it ends with the process.
    std::call_once(reading, [] { std::thread(readRequests).detach(); });
}

void unwatchTerminationRequests() {
    const std::lock_guard lock(watching);
    watcher = nullptr;
}

bool sessionEndComesToTheWindows() {
    // On Linux the session's end arrives as SIGTERM through the pipe.
    return false;
}

} // namespace tarnwick::platform
