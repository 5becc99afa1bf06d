// tarnwick-convert: runs one code conversion on a file or standard input.
// See CommandLine.h for the syntax and helpText() for the exit statuses.
#include "ByteStreams.h"
#include "CodeGenerator.h"
#include "CommandLine.h"
#include "InputBytes.h"
#include "SqlExtraction.h"
#include "TerminalText.h"

#include <clocale>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using namespace tarnwick::convert;
using namespace tarnwick::convert::cli;

constexpr int ExitRefused = 1;
constexpr int ExitFailure = 2;

void reportError(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    writeAll(STDERR_FILENO, line);
}

Conversion convert(const Invocation& invocation, std::string_view input) {
    switch (invocation.command) {
    case Command::Extract:
        return extractSql(input);
    case Command::VisualBasic:
        return generateCode(CodeStyle::VisualBasic, input, invocation.variableName);
    case Command::Cpp:
        return generateCode(CodeStyle::Cpp, input, invocation.variableName);
    case Command::Ostrand:
        break;
    }
    return generateCode(CodeStyle::Ostrand, input, invocation.variableName);
}

int run(const Invocation& invocation) {
    InputBytes input;
    const int readError =
        invocation.file.empty() ? input.load(STDIN_FILENO) : input.loadFile(invocation.file);
    if (readError != 0) {
        const std::string source = invocation.file.empty() ? "standard input" : invocation.file;
        reportError("tarnwick-convert: cannot read " + source + ": " + std::strerror(readError));
        return ExitFailure;
    }

    const Conversion result = convert(invocation, input.view());
    if (result.refused) {
        reportError(toTerminalEncoding(result.text));
        return ExitRefused;
    }
    if (const int failure = writeAll(STDOUT_FILENO, result.text); failure != 0) {
        reportError(std::string("tarnwick-convert: cannot write standard output: ") +
                    std::strerror(failure));
        return ExitFailure;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const ParsedCommandLine parsed =
        parseCommandLine({argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0)});
    switch (parsed.kind) {
    case ParsedCommandLine::Kind::Help:
        return writeAll(STDOUT_FILENO, helpText()) == 0 ? 0 : ExitFailure;
    case ParsedCommandLine::Kind::Usage:
        reportError("tarnwick-convert: " + parsed.reason + ". " + std::string(usageLine()));
        return ExitFailure;
    case ParsedCommandLine::Kind::Run:
        break;
    }
    return run(parsed.invocation);
}
