#pragma once
// This process's id, and whether another id is a running copy of this
// program (so that a file it left is not taken over while it lives).
//
// Linux: /proc/PID/exe names the same executable as /proc/self/exe.
// Windows: OpenProcess succeeds, GetExitCodeProcess says STILL_ACTIVE, and
// QueryFullProcessImageNameW names the same executable as this process's
// (compared without regard to case). Where either cannot be read (another
// user's process, an id that was reused by some other program) the answer
// is no, as on Linux.
// Thread: any.
namespace tarnwick::platform {

long currentProcessId();

bool runsThisProgram(long pid);

} // namespace tarnwick::platform
