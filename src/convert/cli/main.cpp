// tarnwick-convert: runs one code conversion on a file or standard input.
// The whole input is at hand (mapped or read) so the refusal can be settled
// first; the output then leaves piece by piece. See CommandLine.h for the
// syntax and helpText() for the exit statuses.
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

// Input bytes per piece: the output of one piece goes out before the next
// is converted, so the output buffer stays small, is reused and stays in
// the cache, instead of a fresh block as large as the whole output.
constexpr size_t PieceBytes = size_t{1} << 20;

// Converts `input` piece by piece with `scan` (an SqlExtractor or a
// CodeGenerator), writing each piece's output to `fd`; 0 or an errno value.
template <class Scan> int streamConversion(Scan& scan, std::string_view input, int fd) {
    std::string out;
    out.reserve(4 * PieceBytes); // pages are only touched as far as used
    while (!input.empty()) {
        const std::string_view piece = input.substr(0, PieceBytes);
        input.remove_prefix(piece.size());
        scan.feed(piece, out);
        if (const int failure = writeAll(fd, out); failure != 0)
            return failure;
        out.clear();
    }
    scan.finish(out);
    return writeAll(fd, out);
}

CodeStyle styleOf(Command command) {
    switch (command) {
    case Command::VisualBasic:
        return CodeStyle::VisualBasic;
    case Command::Cpp:
        return CodeStyle::Cpp;
    case Command::Extract:
    case Command::Ostrand:
        break;
    }
    return CodeStyle::Ostrand;
}

int refuse(std::string_view message) {
    reportError(toTerminalEncoding(message));
    return ExitRefused;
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

    // The refusal depends on the whole input, so it is settled before any
    // output is written.
    const std::string_view bytes = input.view();
    int failure = 0;
    if (invocation.command == Command::Extract) {
        if (SqlExtractor::refuses(bytes))
            return refuse(SqlExtractor::refusalMessage());
        SqlExtractor extractor;
        failure = streamConversion(extractor, bytes, STDOUT_FILENO);
    } else {
        CodeGenerator generator(styleOf(invocation.command), invocation.variableName);
        if (CodeGenerator::refuses(bytes))
            return refuse(generator.refusalMessage());
        failure = streamConversion(generator, bytes, STDOUT_FILENO);
    }
    if (failure != 0) {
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
