// tarnwick-convert run as a child process: bytes through unchanged, exit
// statuses, refusals on standard error, usage errors, file input, standard
// input redirected from a file at an offset, and large files streamed piece
// by piece.
#include "ChildProcess.h"
#include "CodeGenerator.h"
#include "SqlExtraction.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>
#if defined(_WIN32)
#include <io.h>
// Cases run through a POSIX shell, with its device files and limits.
#define SKIP_WITHOUT_POSIX_SHELL()                                                                 \
    GTEST_SKIP() << "needs /bin/sh, /dev/full or prlimit, which Windows lacks"
constexpr int ReadOnly = O_RDONLY | O_BINARY | O_NOINHERIT;
#define WEXITSTATUS(status) (status)
#else
#include <sys/wait.h>
#include <unistd.h>
#define SKIP_WITHOUT_POSIX_SHELL() (void)0
constexpr int ReadOnly = O_RDONLY | O_CLOEXEC;
#endif

namespace {

using tarnwick::testing::ChildResult;
using tarnwick::testing::runChild;
using tarnwick::testing::runChildOn;
using namespace tarnwick::convert;

ChildResult runTool(const std::vector<std::string>& args, std::string_view input,
                    const std::vector<std::string>& environment = {}) {
    return runChild(TARNWICK_CONVERT_PATH, args, input, environment);
}

void writeFile(const char* path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `line` repeated to at least `bytes` bytes.
std::string repeated(std::string_view line, size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text += line;
    return text;
}

struct RunCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
};

class CliConversionTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(CliConversionTest, WritesResultBytesToStdout) {
    const ChildResult r = runTool(GetParam().args, GetParam().input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, "");
}

const RunCase RunCases[] = {
    {"VbDefaultVariable",
     {"vb"},
     "SELECT '\x83\x5c'\r\nFROM \x95\x5c",
     "wStrSQL = \"\"\r\n"
     "wStrSQL = wStrSQL & \"SELECT '\x83\x5c' \"\r\n"
     "wStrSQL = wStrSQL & \"FROM \x95\x5c \"\r\n"},
    {"CppVarOption", {"cpp", "--var", "m_sql"}, "A", "m_sql  = \"\";\r\nm_sql += \"A \";\r\n"},
    {"VbVarEqualsForm", {"vb", "--var=x"}, "A\r\n", "x = \"\"\r\nx = x & \"A \"\r\n"},
    // UTF-8 and EUC-JP bytes pass through as they came ("表" in each).
    {"VbUtf8",
     {"vb", "--encoding", "utf-8"},
     "SELECT '\xE8\xA1\xA8'",
     "wStrSQL = \"\"\r\nwStrSQL = wStrSQL & \"SELECT '\xE8\xA1\xA8' \"\r\n"},
    {"ExtractEucJp",
     {"extract", "--encoding=euc-jp"},
     "s = \"\xC9\xBD\" ' \xC9\xBD\r\n",
     "\xC9\xBD\r\n"},
    {"OstrandDashIsStdin", {"ostrand", "-"}, "A", "print( \r\n\t\"A \"\r\n);\r\n"},
    {"ExtractShiftJis",
     {"extract"},
     "s = \"\x83\x7c\x81\x5b\" ' \x83\x5c\r\n",
     "\x83\x7c\x81\x5b\r\n"},
    // A quote never refuses a layout; the last byte is never looked at.
    {"FormatBreaksAfterCommas",
     {"format"},
     "SELECT A, \"\x95\x5c\" -- x, y\r\nFROM T\r\n",
     "SELECT A,\r\n\t \"\x95\x5c\"          FROM T \n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliConversionTest, ::testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::string command;
    std::string input;
    std::string message;
};

class CliRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CliRefusalTest, RefusalGoesToStderrWithExitOne) {
    const ChildResult r = runTool({GetParam().command}, GetParam().input);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().message + "\n");
}

const RefusalCase RefusalCases[] = {
    {"Extract", "extract", "SELECT 1\r\n", "既にSQLのみの可能性があります"},
    {"Vb", "vb", "s = \"x\"", "既にVisual Basicコードの可能性があります"},
    {"Cpp", "cpp", "s = \"x\"", "既にC++コードの可能性があります"},
    {"Ostrand", "ostrand", "s = \"x\"", "既にOstrandコードの可能性があります"},
};

INSTANTIATE_TEST_SUITE_P(Commands, CliRefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliRefusal, FallsBackToUtf8WhenTerminalCodesetCannotHoldMessage) {
    const ChildResult r = runTool({"extract"}, "SELECT 1", {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "既にSQLのみの可能性があります\n");
}

struct UsageCase {
    std::vector<std::string> args;
    std::string reason; // what the line says between the tool's name and the synopsis
};

class CliUsageTest : public ::testing::TestWithParam<UsageCase> {};

// One line on standard error: the reason, in Japanese, naming the argument
// at fault, then the synopsis.
TEST_P(CliUsageTest, BadUsageExitsTwoWithOneJapaneseLine) {
    const ChildResult r = runTool(GetParam().args, "SELECT 1");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err.rfind("tarnwick-convert: " + GetParam().reason + "。使い方: tarnwick-convert ", 0),
        0u)
        << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Args, CliUsageTest,
    ::testing::Values(
        UsageCase{{}, "コマンドが指定されていません"},
        UsageCase{{"convert"}, "「convert」というコマンドはありません"},
        UsageCase{{"vb", "--var"}, "--var の後に変数名がありません"},
        UsageCase{{"vb", "a.sql", "b.sql"}, "入力ファイルは一つしか指定できません"},
        UsageCase{{"cpp", "--verbose"}, "「--verbose」というオプションはありません"},
        UsageCase{
            {"vb", "--encoding", "latin1"},
            "--encoding に「latin1」は指定できません（auto、sjis、utf-8、euc-jp のいずれか）"},
        UsageCase{{"vb", "--encoding"},
                  "--encoding の後に auto、sjis、utf-8、euc-jp のいずれかを指定してください"}));

TEST(CliHelp, PrintsUsageToStdoutAndExitsZero) {
    const ChildResult r = runTool({"vb", "--help"}, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("使い方: tarnwick-convert", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(CliFile, ReadsNamedFileInsteadOfStdin) {
    writeFile("input.bin", "s = \"\x95\x5c\" // \x83\x5c\r\nt = \"B\"");
    const ChildResult r = runTool({"extract", "input.bin"}, "ignored \"x\"");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\x95\x5c\r\nB");
}

TEST(CliFile, UnreadableFileExitsTwoNamingIt) {
    const ChildResult r = runTool({"vb", "no-such-input.sql"}, "");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // The system's own words follow the Japanese sentence.
    EXPECT_EQ(r.err,
              std::string("tarnwick-convert: ファイル「no-such-input.sql」を読み込めません: ") +
                  std::strerror(ENOENT) + "\n");
}

// Standard input or output that fails: the Japanese sentence says which,
// the system's words follow.
TEST(CliFile, FailingStandardStreamsExitTwoSayingWhich) {
    SKIP_WITHOUT_POSIX_SHELL();
    const struct {
        const char* redirect;
        std::string err;
    } cases[] = {
        {"vb < /",
         std::string("tarnwick-convert: 標準入力を読み込めません: ") + std::strerror(EISDIR)},
        {"vb > /dev/full",
         std::string("tarnwick-convert: 標準出力に書き込めません: ") + std::strerror(ENOSPC)},
        // Converted side by side, the threads stop at the first failed write.
        {"ostrand wide.sql > /dev/full",
         std::string("tarnwick-convert: 標準出力に書き込めません: ") + std::strerror(ENOSPC)},
    };
    writeFile("wide.sql", repeated("SELECT 1 FROM DUAL\r\n", size_t{3} << 20));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirect);
        const ChildResult r = runChild(
            "/bin/sh", {"-c", std::string("exec \"$0\" ") + c.redirect, TARNWICK_CONVERT_PATH},
            "select 1\r\n", {"TARNWICK_CONVERT_THREADS=3"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.err + "\n");
    }
}

// An endless input is copied to a temporary file until that cannot grow;
// then the tool ends with status 2 and a message, having written nothing.
TEST(CliBounds, EndlessInputEndsWhenTheCopyCannotGrow) {
    SKIP_WITHOUT_POSIX_SHELL();
    const ChildResult r = runChild(
        "/usr/bin/prlimit", {"--fsize=4194304", TARNWICK_CONVERT_PATH, "vb", "/dev/zero"}, "");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tarnwick-convert: 入力を一時ファイルにコピーできません: ", 0), 0u)
        << r.err;
}

// Appending to the input file would feed the output back in forever.
TEST(CliBounds, RefusesWhenOutputIsTheInputFile) {
    SKIP_WITHOUT_POSIX_SHELL();
    const std::string sql = "select 1\r\nfrom dual\r\n";
    for (const char* redirect :
         {"vb in.sql >> in.sql", "vb < in.sql >> in.sql", "cpp - < in.sql 1<> in.sql"}) {
        SCOPED_TRACE(redirect);
        writeFile("in.sql", sql);
        const ChildResult r = runChild(
            "/bin/sh", {"-c", std::string("exec \"$0\" ") + redirect, TARNWICK_CONVERT_PATH}, "");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("出力先が"), std::string::npos) << r.err;
        std::ifstream in("in.sql", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), sql);
    }
    // Another file as output is fine.
    writeFile("in.sql", sql);
    const ChildResult r =
        runChild("/bin/sh", {"-c", "exec \"$0\" vb in.sql >> out.sql", TARNWICK_CONVERT_PATH}, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// What the tool gives for `command` on `input` with the default variable name.
Conversion libraryConversion(const std::string& command, std::string_view input) {
    if (command == "extract")
        return extractSql(input);
    const CodeStyle style = command == "vb"    ? CodeStyle::VisualBasic
                            : command == "cpp" ? CodeStyle::Cpp
                                               : CodeStyle::Ostrand;
    return generateCode(style, input, "wStrSQL");
}

struct OffsetCase {
    const char* name;
    std::string command;
    std::string skipped; // the file's bytes before the offset of standard input
    std::string input;   // the bytes from that offset on
    int exitCode;
};

void PrintTo(const OffsetCase& c, std::ostream* os) {
    *os << c.name;
}

class CliStdinOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

// Standard input redirected from a regular file whose offset has moved, as
// in `{ head -c N >/dev/null; tarnwick-convert vb; } < FILE`: only the bytes
// from that offset are the input, for the refusal as for the conversion,
// and a conversion leaves the shared offset at the end of the file.
TEST_P(CliStdinOffsetTest, InputStartsAtTheOffset) {
    const OffsetCase& c = GetParam();
    writeFile("offset-input.bin", c.skipped + c.input);
    const int fd = ::open("offset-input.bin", ReadOnly);
    ASSERT_GE(fd, 0);
    const off_t offset = static_cast<off_t>(c.skipped.size());
    ASSERT_EQ(::lseek(fd, offset, SEEK_SET), offset);
    const ChildResult r = runChildOn(TARNWICK_CONVERT_PATH, {c.command}, fd);
    const off_t after = ::lseek(fd, 0, SEEK_CUR);
    ::close(fd);

    const Conversion expected = libraryConversion(c.command, c.input);
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode == 0) {
        EXPECT_TRUE(r.out == expected.text)
            << "output of " << r.out.size() << " bytes differs from " << expected.text.size();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(after, offset + static_cast<off_t>(c.input.size()));
    } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected.text + "\n");
    }
}

const OffsetCase OffsetCases[] = {
    {"VbWholeFile", "vb", "", "SELECT '\x83\x5c'\r\nFROM \x95\x5c", 0},
    {"ExtractQuoteOnlyBeforeOffset", "extract", "s = \"x\"\r\n", "SELECT 1\r\n", 1},
    {"VbQuoteOnlyBeforeOffset", "vb", "s = \"x\"\r\n", "SELECT '\x83\x5c'\r\nFROM T", 0},
    {"CppQuoteAfterOffset", "cpp", "SELECT 1\r\n", "WHERE A = \"x\"", 1},
    {"ExtractFromOffset", "extract", "t = \"skipped\"\r\n", "s = \"\x95\x5c\" ' \x83\x5c\r\n", 0},
    {"OstrandOffsetAtEnd", "ostrand", "SELECT 1\r\n", "", 0},
    // Several pieces from an offset that is no multiple of any block size.
    {"OstrandSeveralPieces", "ostrand", repeated("x\r\n", 1001),
     repeated("SELECT '\x83\x5c' FROM \x95\x5c \r\n \t\r\n", size_t{5} << 19), 0},
    // The only quote lies pieces past the first: no refusal, and the
    // conversion starts again at the offset, not where the search stopped.
    {"ExtractQuoteOnlyInLaterPiece", "extract", "q = \"skipped\"\r\n",
     repeated("SELECT 1 FROM DUAL\r\n", size_t{5} << 19) + "s = \"\x83\x7c\"\r\n", 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliStdinOffsetTest, ::testing::ValuesIn(OffsetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Several megabytes through the pipe, so input arrives in many reads and
// output leaves in many writes; the tool must match the library exactly.
TEST(CliLargeInput, MatchesLibraryByteForByte) {
    std::string sql;
    for (int i = 0; sql.size() < (size_t{5} << 20); ++i)
        sql += "SELECT '\x83\x5c\x95\x5c' AS C" + std::to_string(i) + " FROM \x83\x7c\r\n\t\r\n";
    const ChildResult vb = runTool({"vb", "--var", "q"}, sql);
    ASSERT_EQ(vb.exitCode, 0) << vb.err;
    const Conversion expectedVb = generateCode(CodeStyle::VisualBasic, sql, "q");
    EXPECT_TRUE(vb.out == expectedVb.text) << "output of " << vb.out.size() << " bytes differs";

    const ChildResult back = runTool({"extract"}, vb.out);
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_TRUE(back.out == extractSql(vb.out).text)
        << "output of " << back.out.size() << " bytes differs";
}

// A named file of several megabytes is read and converted piece by
// piece; every command must still match the library on the whole text.
TEST(CliLargeFile, StreamedOutputMatchesLibraryForEveryCommand) {
    std::string sql;
    for (int i = 0; sql.size() < (size_t{3} << 20); ++i)
        sql += "SELECT '\x83\x5c' AS C" + std::to_string(i) + " FROM \x95\x5c \r\n \t\r\n";
    const std::string code = generateCode(CodeStyle::Cpp, sql, "q").text;
    writeFile("large.sql", sql);
    writeFile("large.cpp", code);

    const struct {
        const char* command;
        const char* file;
        std::string expected;
    } runs[] = {
        {"extract", "large.cpp", extractSql(code).text},
        {"vb", "large.sql", generateCode(CodeStyle::VisualBasic, sql, "q").text},
        {"cpp", "large.sql", code},
        {"ostrand", "large.sql", generateCode(CodeStyle::Ostrand, sql, "q").text},
    };
    for (const auto& run : runs) {
        const ChildResult r = runTool({run.command, "--var", "q", run.file}, "");
        EXPECT_EQ(r.exitCode, 0) << run.command << ": " << r.err;
        EXPECT_TRUE(r.out == run.expected)
            << run.command << ": output of " << r.out.size() << " bytes differs";
    }
}

// The refusal is settled on the whole input before any output: a quote
// far past the first piece still leaves standard output empty.
TEST(CliLargeFile, QuoteNearEndRefusesWithoutOutput) {
    std::string sql;
    while (sql.size() < (size_t{3} << 20))
        sql += "SELECT 1 FROM DUAL\r\n";
    sql += "WHERE A = \"x\"\r\n";
    writeFile("quoted.sql", sql);
    for (const char* command : {"vb", "cpp", "ostrand"}) {
        const ChildResult r = runTool({command, "quoted.sql"}, "");
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_EQ(r.out.size(), 0u) << command;
    }
}

// Written straight to a file, a generator converts while it looks for a
// quote; a refusal takes back what it wrote, and a file it appends to keeps
// what it held.
TEST(CliLargeFile, RefusalTakesBackWhatWasWrittenToAFile) {
    SKIP_WITHOUT_POSIX_SHELL();
    std::string sql;
    while (sql.size() < (size_t{3} << 20))
        sql += "SELECT 1 FROM DUAL\r\n";
    writeFile("clean.sql", sql);
    writeFile("quoted.sql", sql + "WHERE A = \"x\"\r\n");
    const std::string tool = TARNWICK_CONVERT_PATH;
    struct Run {
        const char* redirect;
        const char* file;
        int status;
        std::string content;
    };
    const std::string kept = "kept\r\n";
    const std::string converted = generateCode(CodeStyle::VisualBasic, sql, "wStrSQL").text;
    const Run runs[] = {
        {">", "quoted.sql", 1, ""},
        {">>", "quoted.sql", 1, kept},
        {">", "clean.sql", 0, converted},
        {">>", "clean.sql", 0, kept + converted},
    };
    for (const Run& run : runs) {
        writeFile("out.vb", kept);
        const std::string command =
            tool + " vb " + run.file + " " + run.redirect + " out.vb 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), run.status) << command;
        std::ifstream in("out.vb", std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        EXPECT_TRUE(content == run.content) << command << ": " << content.size() << " bytes";
    }
}

// Large inputs are converted on several threads, in stretches of a few
// hundred kilobytes that each begin at a line start, joined in order. Texts
// whose features run across many stretches: blank-line runs that swallow
// whole stretches (their bytes move to the next emitted line, wherever it
// lies), a line far longer than a stretch's code may grow before it is
// written, CR LF and double-byte characters everywhere, endings in blank
// lines and without a final LF, a text of blank lines only, and one with a
// quote late in it. Each goes through a file to a pipe (the refusal settled
// in a pass of its own), a file to a file (converted while the refusal is
// looked for) and a pipe to a file, for every generator; the output or the
// refusal must be the library's.
TEST(CliLargeFile, TextsAcrossManyStretchesMatchTheLibrary) {
    SKIP_WITHOUT_POSIX_SHELL();
    std::mt19937 random(1812);
    auto randomLines = [&](size_t bytes) {
        std::string text;
        while (text.size() < bytes) {
            switch (random() % 4) {
            case 0:
                text += std::string(random() % (size_t{400} << 10), random() % 2 ? ' ' : '\n');
                text += "\r\n";
                break;
            case 1:
                text += " \t\r\n\r\n\n";
                break;
            default:
                text += "SELECT '\x83\x5c' AS C" + std::to_string(random()) + " FROM \x95\x7c \r\n";
                break;
            }
        }
        return text;
    };
    const std::string longLine = repeated("\x83\x5c\x95\x7c \t", size_t{3} << 20) + "\r\n";
    const struct {
        const char* name;
        std::string text;
    } shapes[] = {
        {"lines and long blank-line runs", randomLines(size_t{3} << 20)},
        {"a line longer than the code held",
         randomLines(size_t{1} << 20) + longLine + randomLines(size_t{1} << 20)},
        {"ends in blank lines", randomLines(size_t{3} << 20) + std::string(size_t{1} << 20, '\n')},
        {"ends in a long line without LF",
         randomLines(size_t{2} << 20) + longLine.substr(0, size_t{5} << 19)},
        {"blank lines only", repeated(" \r\n\t\n", size_t{2} << 20)},
        // Refused, though the stretches before the quote are converted and
        // written first when the output can be taken back.
        {"a quote in a late stretch",
         randomLines(size_t{3} << 20) + "WHERE A = \"x\"\r\n" + randomLines(size_t{1} << 19)},
    };
    const std::string tool = TARNWICK_CONVERT_PATH;
    for (const auto& shape : shapes) {
        writeFile("stretches.sql", shape.text);
        for (const char* command : {"vb", "cpp", "ostrand"}) {
            SCOPED_TRACE(std::string(shape.name) + ", " + command);
            const Conversion expected = libraryConversion(command, shape.text);
            // The number of threads is set, not left to how busy the
            // machine is, so that every run converts side by side.
            const struct {
                const char* way;
                ChildResult result;
            } runs[] = {
                {"file to pipe, 2 threads", runChild("/bin/bash",
                                                     {"-o", "pipefail", "-c", "\"$0\" \"$@\" | cat",
                                                      tool, command, "stretches.sql"},
                                                     "", {"TARNWICK_CONVERT_THREADS=2"})},
                {"file to file, 3 threads",
                 runTool({command, "stretches.sql"}, "", {"TARNWICK_CONVERT_THREADS=3"})},
                {"pipe to file, 4 threads",
                 runTool({command}, shape.text, {"TARNWICK_CONVERT_THREADS=4"})},
            };
            for (const auto& [way, r] : runs) {
                EXPECT_EQ(r.exitCode, expected.refused ? 1 : 0) << way << ": " << r.err;
                EXPECT_EQ(r.err, expected.refused ? expected.text + "\n" : "") << way;
                EXPECT_TRUE(r.out == (expected.refused ? "" : expected.text))
                    << way << ": output of " << r.out.size() << " bytes";
            }
        }
    }
}

} // namespace
