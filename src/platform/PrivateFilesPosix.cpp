/*
 * Implements the private-file rules on POSIX. Folders are made with mode 0700 and files with 0600.
 * Checks use lstat, or O_NOFOLLOW opens, so a link is seen as itself. Every refusal is returned as
 * ready-made Japanese text, and an empty string means success.
 */
#include "PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform::privatefiles {
namespace {

// Appends the system's description of an errno value, in full-width parentheses, to a message.
std::string systemWords(int error) {
    return std::string("（") + std::strerror(error) + "）";
}

std::string modeText(mode_t mode) {
    char octal[8];
    // Only the permission bits are shown, as four octal digits; for example mode 040775 becomes
    // "0775". The 8-byte buffer holds at most "7777" and its terminator.
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
    return octal;
}

std::string foreignOwner(const std::string& path, uid_t owner) {
    return path + " の所有者が別のユーザー (uid " + std::to_string(owner) + ") です。";
}

} // namespace

std::string makeFolders(const std::string& path) {
    // The search starts at 1 so that an absolute path's leading '/' does not give mkdir(""). For
    // "/a/b/c" it makes "/a" and "/a/b", ignoring failures such as EEXIST; only the last mkdir and
    // the checks after it decide the result.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return path + " を作成できません" + systemWords(errno) + "。";
    struct stat st {};
    // stat follows links, so a link to a folder elsewhere is accepted here.
    if (::stat(path.c_str(), &st) != 0)
        return path + " を調べられません" + systemWords(errno) + "。";
    if (!S_ISDIR(st.st_mode))
        return path + " はフォルダではありません" + systemWords(ENOTDIR) + "。";
    return {};
}

std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out = real;
    std::free(real);
    return out;
}

std::string usePrivateFolder(const std::string& path) {
    // mkdir comes first so a missing folder is made with mode 0700. An existing one is then
    // checked as it is.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return path + " を作成または書き込みできません" + systemWords(errno) + "。";
    struct stat st {};
    // lstat rather than stat, so a link at `path` is refused instead of followed.
    if (::lstat(path.c_str(), &st) != 0)
        return path + " を調べられません" + systemWords(errno) + "。";
    if (S_ISLNK(st.st_mode))
        return path + " はシンボリックリンクです。他の人が置いたかもしれないリンクの先には書き込み"
                      "ません。";
    if (!S_ISDIR(st.st_mode))
        return path + " はフォルダではありません" + systemWords(ENOTDIR) + "。";
    if (st.st_uid != ::geteuid())
        return foreignOwner(path, st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return path + " はグループや他のユーザーも書き込めます（権限 " + modeText(st.st_mode) +
               "）。chmod 700 " + path + " で自分だけのフォルダにしてください。";
    return {};
}

Entry inspect(const std::string& path) {
    struct stat st {};
    // Any lstat failure counts as Missing, whatever errno says.
    if (::lstat(path.c_str(), &st) != 0)
        return {Kind::Missing, {}};
    if (S_ISLNK(st.st_mode))
        return {Kind::Other, path + " はシンボリックリンクです。他の人が置いたかもしれないリンクの"
                                    "先には書き込みません。"};
    if (!S_ISREG(st.st_mode))
        return {Kind::Other, {}};
    if (st.st_uid != ::geteuid())
        return {Kind::File, foreignOwner(path, st.st_uid)};
    return {Kind::File, {}};
}

std::string createPrivateFile(const std::string& path) {
    // O_CREAT with O_EXCL fails on any existing entry, a dangling link included, so only a newly
    // made file is ever opened.
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return path + " を作成または書き込みできません" + systemWords(errno) + "。";
    ::close(fd);
    return {};
}

std::optional<std::string> readOwnFile(const std::string& path) {
    // O_NONBLOCK keeps an open of a FIFO from waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    std::optional<std::string> bytes;
    // The checks use fstat on the open descriptor, so they apply to the very object that is read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        bytes.emplace();
        bytes->reserve(static_cast<size_t>(info.st_size));
        char chunk[65536];
        for (;;) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // A read error discards everything read so far, so a partial file is never
                // returned.
                bytes.reset();
                break;
            }
            if (n == 0)
                break;
            bytes->append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return bytes;
}

void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

} // namespace tarnwick::platform::privatefiles
