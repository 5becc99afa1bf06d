#pragma once
// Runs a program as a child process for tests: feeds it bytes on standard
// input through a pipe, or gives it a descriptor as standard input, and
// collects its standard output, standard error and exit status.
//
// Contract: blocks until the child has ended. Standard output and error go
// through files in the current directory, so a child that writes much
// cannot stall. runChildOn() hands `stdinFd` over as it stands, so the child
// shares its file offset with the caller. `environment` entries ("NAME=value") replace or add to
// the parent's environment. SIGPIPE is ignored in the calling process, so a child that exits
// without reading its input is no failure of the caller. A child killed by a signal gives exit code
// 128 + the signal number. Thread: not safe; one child at a time from one thread.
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

} // namespace tarnwick::testing
