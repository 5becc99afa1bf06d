#include "CommandLine.h"

#include <algorithm>
#include <optional>

namespace tarnwick::convert::cli {
namespace {

std::optional<Command> commandNamed(std::string_view name) {
    if (name == "extract")
        return Command::Extract;
    if (name == "vb")
        return Command::VisualBasic;
    if (name == "cpp")
        return Command::Cpp;
    if (name == "ostrand")
        return Command::Ostrand;
    if (name == "format")
        return Command::Format;
    return std::nullopt;
}

ParsedCommandLine usage(std::string reason) {
    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::Kind::Usage;
    parsed.reason = std::move(reason);
    return parsed;
}

bool asksForHelp(std::span<const char* const> args) {
    const auto optionsEnd = std::find(args.begin(), args.end(), std::string_view("--"));
    return std::any_of(args.begin(), optionsEnd,
                       [](std::string_view arg) { return arg == "--help" || arg == "-h"; });
}

} // namespace

ParsedCommandLine parseCommandLine(std::span<const char* const> args) {
    if (asksForHelp(args)) {
        ParsedCommandLine parsed;
        parsed.kind = ParsedCommandLine::Kind::Help;
        return parsed;
    }
    if (args.empty())
        return usage("missing command");
    const std::optional<Command> command = commandNamed(args[0]);
    if (!command)
        return usage("unknown command \"" + std::string(args[0]) + "\"");

    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::Kind::Run;
    parsed.invocation.command = *command;
    bool haveFile = false;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg == "--var") {
            if (i + 1 == args.size())
                return usage("--var needs a variable name");
            parsed.invocation.variableName = args[++i];
            continue;
        }
        if (!optionsEnded && arg.starts_with("--var=")) {
            parsed.invocation.variableName = arg.substr(6);
            continue;
        }
        if (!optionsEnded && (arg == "--encoding" || arg.starts_with("--encoding="))) {
            std::string_view value;
            if (arg == "--encoding") {
                if (i + 1 == args.size())
                    return usage("--encoding needs auto, sjis, utf-8 or euc-jp");
                value = args[++i];
            } else {
                value = arg.substr(11);
            }
            if (value != "auto" && value != "sjis" && value != "utf-8" && value != "euc-jp")
                return usage("--encoding takes auto, sjis, utf-8 or euc-jp, not \"" +
                             std::string(value) + "\"");
            parsed.invocation.encoding = std::string(value);
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
            return usage("unknown option \"" + std::string(arg) + "\"");
        if (haveFile)
            return usage("more than one input file");
        haveFile = true;
        if (arg != "-" || optionsEnded)
            parsed.invocation.file = arg;
    }
    return parsed;
}

std::string_view usageLine() {
    return "usage: tarnwick-convert extract|vb|cpp|ostrand|format [--var NAME] [--encoding SET] "
           "[FILE]";
}

std::string_view helpText() {
    return "usage: tarnwick-convert extract|vb|cpp|ostrand|format [--var NAME] [--encoding SET] "
           "[FILE]\n"
           "\n"
           "Converts between program code and bare SQL. Reads the bytes of FILE (or\n"
           "standard input when FILE is missing or \"-\") and writes the result bytes\n"
           "unchanged to standard output; text is Shift-JIS (CP932) with CR LF line ends.\n"
           "\n"
           "  extract   keep only what stands inside double-quoted literals and the\n"
           "            line ends; drops ' and // comments\n"
           "  vb        wrap SQL into Visual Basic code, one literal per line\n"
           "  cpp       wrap SQL into C++ code, one literal per line\n"
           "  ostrand   wrap SQL into an Ostrand print( ... ); call\n"
           "  format    lay a statement out for reading: comments, line breaks and\n"
           "            tabs become blanks, and a line break and a tab follow every\n"
           "            comma (the whole input is held in memory)\n"
           "\n"
           "  --var NAME  variable name for vb and cpp (default wStrSQL)\n"
           "  --encoding auto|sjis|utf-8|euc-jp\n"
           "              the input's character set (default auto: as the editor\n"
           "              decides, from NLS_LANG or else the bytes). The output keeps\n"
           "              the input's set. Every conversion reads quotes, comment\n"
           "              marks and line ends as bytes, which no byte of a multi-byte\n"
           "              character can be in any of these sets, so each converts\n"
           "              the same way\n"
           "  --help      show this text\n"
           "\n"
           "Exit status: 0 converted; 1 refused (the input already looks like the\n"
           "target form; the reason goes to standard error, nothing to standard\n"
           "output); 2 bad usage, the input could not be read (a pipe is copied\n"
           "to a temporary file in $TMPDIR first) or the output written, the output\n"
           "is the input file, or memory ran out.\n";
}

} // namespace tarnwick::convert::cli
