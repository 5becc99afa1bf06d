#include "UserPlaces.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::userplaces {

std::string recoveryFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/tarnwick/recovery";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/state/tarnwick/recovery";
    return {};
}

bool makePrivateFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/')
        return false;
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        if (::mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(folder);
}

bool isPrivateFolder(const std::string& folder) {
    struct stat info;
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

bool runsThisProgram(long pid) {
    if (pid <= 0)
        return false;
    char self[PATH_MAX];
    char other[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t m = ::readlink(link.c_str(), other, sizeof other);
    return n > 0 && m > 0 &&
           std::string(self, static_cast<size_t>(n)) == std::string(other, static_cast<size_t>(m));
}

std::string canonicalPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string result(real);
    std::free(real);
    return result;
}

std::string workingDirectory() {
    char* here = ::getcwd(nullptr, 0);
    if (!here)
        return {};
    std::string result = canonicalPath(here);
    std::free(here);
    return result;
}

} // namespace tarnwick::userplaces
