// tarnwick-convert: runs one code conversion on a file or standard input.
// The input is passed over twice: first to settle the refusal, which
// depends on the whole input, then to convert it piece by piece, each
// piece's output written before the next is read. A generator writing to
// output that can be taken back (the null device, a regular file written
// at its end) passes once, converting while it looks for the refusal. A
// generator on an input of half a megabyte or more converts it on the idle
// cores (TARNWICK_CONVERT_THREADS sets how many), in stretches side by
// side (SideBySideGeneration).
// Memory, whatever the input's size: one thread holds a piece of input and
// its output (a 2 MiB block each); each of several threads holds a 2 MiB
// block for its piece and up to three stretches' code (a stretch's code
// that outgrows it up to 2 MiB more). Plus, as the generators go, the
// bytes of a run of blank lines; `format` holds the whole text. See
// CommandLine.h for the syntax and helpText() for the exit statuses.
#include "AutoIndent.h"
#include "ByteBuffer.h"
#include "ByteStreams.h"
#include "CodeGenerator.h"
#include "CommandLine.h"
#include "FileSizeLimit.h"
#include "InputBytes.h"
#include "OutputTakeback.h"
#include "SideBySideGeneration.h"
#include "SqlExtraction.h"
#include "StandardStreams.h"
#include "TerminalText.h"

#include <clocale>
#include <cstring>
#include <new>
#include <string>

namespace {

using namespace tarnwick::convert;
using namespace tarnwick::convert::cli;
using tarnwick::platform::StandardError;
using tarnwick::platform::StandardInput;
using tarnwick::platform::StandardOutput;

constexpr int ExitRefused = 1;
constexpr int ExitFailure = 2;

void reportError(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    writeAll(StandardError, line);
}

// The two ways a conversion stops early; 0 means no failure.
struct StreamFailure {
    int readError = 0;
    int writeError = 0;
};

// Converts `input` piece by piece with `scan` (an SqlExtractor or a
// CodeGenerator), writing each piece's output to `fd` before the next is
// read, so the output buffer stays small, is reused and stays in the cache.
// `refused`, when given (a CodeGenerator only), is set once the generator
// has seen a double quote; the pass then ends before that piece's output is
// written.
template <class Scan>
StreamFailure streamConversion(Scan& scan, InputBytes& input, int fd, bool* refused = nullptr) {
    tarnwick::ByteBuffer out; // grows without zero-filling, rarely
    if (input.length() >= InputBytes::LargePagesFrom)
        out.reserveLargePages(4 * InputBytes::PieceBytes);
    StreamFailure failure;
    failure.readError = input.forEachPiece([&](std::string_view piece) {
        scan.feed(piece, out);
        if constexpr (requires { scan.sawQuote(); }) {
            if (refused && scan.sawQuote()) {
                *refused = true;
                return false;
            }
        }
        failure.writeError = writeAll(fd, out.view());
        out.clear();
        return failure.writeError == 0;
    });
    if (failure.readError == 0 && failure.writeError == 0 && !(refused && *refused)) {
        scan.finish(out);
        failure.writeError = writeAll(fd, out.view());
    }
    return failure;
}

// Converts `input` with `generator` (of `style` and `variableName`): on
// several threads side by side when the input is long enough and the
// machine has the cores, else piece by piece in one pass. `refused` as for
// streamConversion().
StreamFailure wrapInCode(CodeGenerator& generator, CodeStyle style, std::string_view variableName,
                         InputBytes& input, int fd, bool* refused = nullptr) {
    const uint64_t length = input.length();
    const unsigned threads = SideBySideGeneration::threadsFor(length);
    if (threads <= 1)
        return streamConversion(generator, input, fd, refused);
    SideBySideGeneration generation(style, variableName, input, fd, refused != nullptr);
    const SideBySideGeneration::Result result = generation.run(length, threads);
    if (refused)
        *refused = result.refused;
    return {result.readError, result.writeError};
}

// Whether some piece of `input` satisfies `test`; the pass stops at the
// first that does. Every refusal rule asks whether the input holds a
// double quote, which is true of the whole exactly when it is true of some
// piece.
bool anyPiece(InputBytes& input, bool (*test)(std::string_view), int& readError) {
    bool found = false;
    readError = input.forEachPiece([&](std::string_view piece) {
        found = test(piece);
        return !found;
    });
    return found;
}

CodeStyle styleOf(Command command) {
    switch (command) {
    case Command::VisualBasic:
        return CodeStyle::VisualBasic;
    case Command::Cpp:
        return CodeStyle::Cpp;
    case Command::Extract:
    case Command::Ostrand:
    case Command::Format:
        break;
    }
    return CodeStyle::Ostrand;
}

int refuse(std::string_view message) {
    reportError(toTerminalEncoding(message));
    return ExitRefused;
}

// A failure with the system's words for `error` after the Japanese text.
// `text` names the file with "{}", if at all.
int reportFailure(std::string_view text, std::string_view file, int error) {
    reportError(terminalMessage(text, file) + ": " + std::strerror(error));
    return ExitFailure;
}

int reportReadError(const Invocation& invocation, int error) {
    if (invocation.file.empty())
        return reportFailure("tarnwick-convert: 標準入力を読み込めません", {}, error);
    return reportFailure("tarnwick-convert: ファイル「{}」を読み込めません", invocation.file,
                         error);
}

int reportInputError(const Invocation& invocation, const InputBytes& input, int error) {
    if (input.failedStep() == InputBytes::Step::Read)
        return reportReadError(invocation, error);
    return reportFailure("tarnwick-convert: 入力を一時ファイルにコピーできません", {}, error);
}

int run(const Invocation& invocation) {
    InputBytes input;
    const int openError =
        invocation.file.empty() ? input.open(StandardInput) : input.openFile(invocation.file);
    if (openError != 0)
        return reportInputError(invocation, input, openError);
    // Writing into the file being read would feed the output back as input
    // (`tarnwick-convert vb f.sql >> f.sql` never ends).
    if (input.isSameFile(StandardOutput)) {
        reportError(invocation.file.empty()
                        ? terminalMessage("tarnwick-convert: 出力先が標準入力と同じファイルです")
                        : terminalMessage("tarnwick-convert: 出力先が入力ファイル「{}」と同じです",
                                          invocation.file));
        return ExitFailure;
    }

    // The refusal depends on the whole input, so it is settled in a pass of
    // its own before any output is written: extraction needs a quote
    // somewhere, the generators refuse at the first one.
    int readError = 0;
    StreamFailure failure;
    if (invocation.command == Command::Format) {
        // The reformatter's end-of-text rules look at the whole text, so
        // it takes the input whole.
        std::string text;
        failure.readError = input.forEachPiece([&](std::string_view piece) {
            text.append(piece);
            return true;
        });
        if (failure.readError == 0)
            failure.writeError =
                writeAll(StandardOutput, tarnwick::dictionary::AutoIndentSql(text));
    } else if (invocation.command == Command::Extract) {
        const bool refused = !anyPiece(
            input, [](std::string_view p) { return !SqlExtractor::refuses(p); }, readError);
        if (readError != 0)
            return reportReadError(invocation, readError);
        if (refused)
            return refuse(SqlExtractor::refusalMessage());
        SqlExtractor extractor;
        failure = streamConversion(extractor, input, StandardOutput);
    } else {
        const CodeStyle style = styleOf(invocation.command);
        CodeGenerator generator(style, invocation.variableName);
        const tarnwick::platform::OutputTakeback takeback(StandardOutput);
        if (takeback.possible()) {
            // One pass: the refusal is found on the way, and what was
            // written before it is taken back.
            bool refused = false;
            failure = wrapInCode(generator, style, invocation.variableName, input, StandardOutput,
                                 &refused);
            if (refused) {
                takeback.takeBack();
                return refuse(generator.refusalMessage());
            }
        } else {
            const bool refused = anyPiece(input, &CodeGenerator::refuses, readError);
            if (readError != 0)
                return reportReadError(invocation, readError);
            if (refused)
                return refuse(generator.refusalMessage());
            failure = wrapInCode(generator, style, invocation.variableName, input, StandardOutput);
        }
    }
    if (failure.readError != 0)
        return reportReadError(invocation, failure.readError);
    if (failure.writeError != 0)
        return reportFailure("tarnwick-convert: 標準出力に書き込めません", {}, failure.writeError);
    return 0;
}

} // namespace

int main(int argc, char** argv) try {
    std::setlocale(LC_ALL, "");
    tarnwick::platform::useBinaryStandardStreams();
    // Past a file-size limit the copy of a pipe fails with EFBIG and the
    // tool reports it, instead of being killed.
    tarnwick::platform::failWritesPastSizeLimit();
    const ParsedCommandLine parsed =
        parseCommandLine({argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0)});
    switch (parsed.kind) {
    case ParsedCommandLine::Kind::Help:
        return writeAll(StandardOutput, toTerminalEncoding(helpText())) == 0 ? 0 : ExitFailure;
    case ParsedCommandLine::Kind::Usage:
        reportError(terminalMessage("tarnwick-convert: " + parsed.reason + "。", parsed.argument) +
                    toTerminalEncoding(usageLine()));
        return ExitFailure;
    case ParsedCommandLine::Kind::Run:
        break;
    }
    return run(parsed.invocation);
} catch (const std::bad_alloc&) {
    reportError(toTerminalEncoding("tarnwick-convert: メモリが足りません"));
    return ExitFailure;
}
