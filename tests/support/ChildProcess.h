#pragma once
// Runs a program as a child process for tests: feeds it bytes on standard
// input through a pipe, or gives it a descriptor as standard input, and
// collects its standard output, standard error and exit status.
//
// Contract: blocks until the child has ended. Standard output and error go
// through files in the current directory, so a child that writes much
// cannot stall. runChildOn() hands `stdinFd` over as it stands, so the child
// shares its file offset with the caller. `environment` entries
// ("NAME=value") replace or add to the parent's environment. A child that
// exits without reading its input is no failure of the caller (on Linux
// SIGPIPE is ignored in the calling process). A child killed by a signal
// gives exit code 128 + the signal number; killThisProcess() gives
// KilledExitCode on every system.
// Linux: posix_spawn and waitpid. Windows: CreateProcessW with the
// arguments quoted as the C runtime reads them back, an environment block
// in UTF-16, and inherited handles for the three streams (a descriptor's
// handle shares its file position as a descriptor does on Linux).
// Thread: not safe; one child at a time from one thread.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::testing {

struct ChildResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     std::string_view input, const std::vector<std::string>& environment = {});
ChildResult runChildOn(const std::string& program, const std::vector<std::string>& args,
                       int stdinFd, const std::vector<std::string>& environment = {});

// The exit code of a process ended by killThisProcess(): 128 + SIGKILL.
inline constexpr int KilledExitCode = 128 + 9;

// Ends the calling process at once, as a kill from outside would: no
// destructor, exit handler or buffer flush runs (Linux: SIGKILL to itself;
// Windows: TerminateProcess).
[[noreturn]] void killThisProcess();

} // namespace tarnwick::testing
