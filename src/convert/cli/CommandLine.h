#pragma once
// Command line of tarnwick-convert:
//   tarnwick-convert extract|vb|cpp|ostrand|format [--var NAME]
//                    [--encoding auto|sjis|utf-8|euc-jp] [FILE]
//
// Contract: parseCommandLine() looks only at its arguments (program name
// excluded) and never fails; a bad command line comes back as Usage with a
// one-line reason. "--help" or "-h" before "--" asks for Help whatever else
// is given. The reason is Japanese UTF-8 text; where it names the offending
// argument it holds "{}" in its place and the argument's bytes are kept
// apart, as given (see terminalMessage()). "--var NAME" and "--var=NAME" may stand anywhere after
// the command and are accepted by every command (only vb and cpp use the name). At most one FILE;
// "-" or no FILE means standard input; after "--" every argument is a FILE. Thread: pure functions,
// safe from any thread.
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::convert::cli {

enum class Command { Extract, VisualBasic, Cpp, Ostrand, Format };

struct Invocation {
    Command command = Command::Extract;
    std::string variableName = "wStrSQL";
    std::string file; // empty: standard input
    // auto, sjis, utf-8 or euc-jp: the conversions read the same bytes in
    // every one of them (see helpText()).
    std::string encoding = "auto";
};

struct ParsedCommandLine {
    enum class Kind { Run, Help, Usage };
    Kind kind = Kind::Usage;
    Invocation invocation; // valid for Run
    std::string reason;    // valid for Usage
    std::string argument;  // what "{}" in the reason stands for
};

ParsedCommandLine parseCommandLine(std::span<const char* const> args);

// The one-line synopsis, without line end; UTF-8.
std::string_view usageLine();
// The --help text, ending in a line end; UTF-8.
std::string_view helpText();

} // namespace tarnwick::convert::cli
