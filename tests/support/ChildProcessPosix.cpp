#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnwick::testing {
namespace {

constexpr const char* OutPath = "child-stdout.bin";
constexpr const char* ErrPath = "child-stderr.bin";

std::string readWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view current(*entry);
        const std::string_view name = current.substr(0, current.find('='));
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || std::string_view(o).substr(0, o.find('=')) == name;
        if (!replaced)
            merged.emplace_back(current);
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

void feed(int fd, std::string_view input) {
    while (!input.empty()) {
        const ssize_t written = ::write(fd, input.data(), input.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // the child stopped reading (EPIPE)
        }
        input.remove_prefix(static_cast<size_t>(written));
    }
}

// Starts `program` with `stdinFd` as its standard input; throws if it cannot.
pid_t spawnChild(const std::string& program, const std::vector<std::string>& args, int stdinFd,
                 const std::vector<std::string>& environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, OutPath, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, ErrPath, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The child gets SIGPIPE's default action back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = pointers(argStrings);
    std::vector<std::string> envStrings = mergedEnvironment(environment);
    std::vector<char*> envp = pointers(envStrings);

    pid_t pid = 0;
    const int spawnError =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

ChildResult waitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readWholeFile(OutPath);
    result.err = readWholeFile(ErrPath);
    return result;
}

} // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     std::string_view input, const std::vector<std::string>& environment) {
    std::signal(SIGPIPE, SIG_IGN);

    int stdinPipe[2];
    if (::pipe2(stdinPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = 0;
    try {
        pid = spawnChild(program, args, stdinPipe[0], environment);
    } catch (...) {
        ::close(stdinPipe[0]);
        ::close(stdinPipe[1]);
        throw;
    }
    ::close(stdinPipe[0]);
    feed(stdinPipe[1], input);
    ::close(stdinPipe[1]);
    return waitForChild(pid);
}

ChildResult runChildOn(const std::string& program, const std::vector<std::string>& args,
                       int stdinFd, const std::vector<std::string>& environment) {
    return waitForChild(spawnChild(program, args, stdinFd, environment));
}

void killThisProcess() {
    ::kill(::getpid(), SIGKILL);
    std::abort(); // not reached
}

} // namespace tarnwick::testing
