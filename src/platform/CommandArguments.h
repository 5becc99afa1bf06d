#pragma once
// The program's arguments after its name, in the program's form: on Linux
// the bytes of argv as given; on Windows the UTF-16 command line the system
// keeps (argv there is in the ANSI code page, which loses every character
// outside it, a Japanese folder name on a non-Japanese Windows among them),
// split as the C runtime splits it and turned into UTF-8, the form the
// program's paths take (NativePath.h).
// Thread: main thread, at start.
#include <string>
#include <vector>

namespace tarnwick::platform {

std::vector<std::string> commandArguments(int argc, char* argv[]);

} // namespace tarnwick::platform
