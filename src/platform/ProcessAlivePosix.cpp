/*
 * Answers through /proc links: a process runs this program when its exe link names the same path
 * as this process's.
 */
#include "ProcessAlive.h"

#include <climits>
#include <string>
#include <unistd.h>

namespace tarnwick::platform {

long currentProcessId() {
    return static_cast<long>(::getpid());
}

bool runsThisProgram(long pid) {
    if (pid <= 0)
        return false;
    char self[PATH_MAX];
    char other[PATH_MAX];
    // readlink writes no terminator, so each string is built from its returned length. A failure
    // of either read, such as another user's process or an id no longer in use, gives false.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t m = ::readlink(link.c_str(), other, sizeof other);
    return n > 0 && m > 0 &&
           std::string(self, static_cast<size_t>(n)) == std::string(other, static_cast<size_t>(m));
}

} // namespace tarnwick::platform
