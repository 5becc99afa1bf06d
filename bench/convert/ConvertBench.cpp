// Benchmark of the code conversions: extraction on Visual Basic code and the
// three generators on SQL, each on an input of about 100 MB (by default)
// that holds CP932 text. Every figure is set against the time of
// `cat FILE > /dev/null` on the same input file in the same run, and is the
// median of several runs after a warm-up (cat and the tool are run in turns,
// 11 rounds, so that a load that comes and goes weighs on both alike):
// - reused memory: the function in memory, with freed memory kept by the
//   allocator, so the figure shows the conversion itself;
// - fresh memory: the function as a one-shot caller sees it, the output
//   written into newly mapped pages; "floor" is the time merely to fill a
//   new block of the output's size, which no conversion can undercut;
// - pieces: the piecewise form (SqlExtractor, CodeGenerator) fed 256 KiB
//   pieces, one output ByteBuffer cleared and reused after each, as the
//   tool does; the scan without process start, reading or refusal check;
// - tool: tarnwick-convert COMMAND FILE > /dev/null, which reads the file
//   into a reused 256 KiB buffer per thread, as `cat` reads it into one
//   small one: extract in a pass for the refusal check (as far as the
//   first double quote) and a pass that converts and streams; the
//   generators, whose output here can be taken back, in one pass that
//   converts while it looks for the refusal, on as many threads as there
//   are idle cores ("one thread": with TARNWICK_CONVERT_THREADS=1). Goal
//   for extract and vb: at most 3 x cat. It never maps the file, and its
//   buffers sit in 2 MiB pages, since on this VM the first touch of a
//   fresh 4 KiB page costs about 20 µs, which `cat` never pays.
#include "ByteBuffer.h"
#include "CodeGenerator.h"
#include "SqlExtraction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <malloc.h>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace tarnwick::convert;
using Clock = std::chrono::steady_clock;

constexpr int Runs = 5;

double medianSeconds(const std::function<void()>& work) {
    work(); // warm-up: page cache, allocator
    std::vector<double> seconds;
    for (int i = 0; i < Runs; ++i) {
        const auto start = Clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// The median times of several pieces of work run in turns (after a round
// of warm-up), so that a machine whose load changes weighs on each alike.
std::vector<double> medianSecondsInTurns(const std::vector<std::function<void()>>& works,
                                         int rounds) {
    std::vector<std::vector<double>> seconds(works.size());
    for (int round = 0; round <= rounds; ++round) {
        for (size_t w = 0; w < works.size(); ++w) {
            const auto start = Clock::now();
            works[w]();
            if (round > 0)
                seconds[w].push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& s : seconds) {
        std::sort(s.begin(), s.end());
        medians.push_back(s.empty() ? 0 : s[s.size() / 2]);
    }
    return medians;
}

// Runs `argv` with standard output to /dev/null, `setting` ("NAME=value")
// added to the environment; throws unless it exits 0.
void runQuietly(const std::vector<std::string>& args, const char* setting = nullptr) {
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        environment.push_back(*e);
    if (setting)
        environment.push_back(const_cast<char*>(setting));
    environment.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error =
        posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
}

// SQL lines with CP932 text (0x5C and 0x7C trail bytes among it), indents,
// a blank line now and then, single quotes and a trailing blank.
std::string makeSql(size_t bytes) {
    std::string sql;
    sql.reserve(bytes + 256);
    for (size_t i = 0; sql.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 5) {
        case 0:
            sql += "SELECT E.EMPNO, E.ENAME AS \x8e\x81\x96\xbc" + n +
                   ", '\x83\x5c\x83\x74\x83\x67'\r\n";
            break;
        case 1:
            sql += "\t FROM EMP E, \x95\x5c" + n + " D  \r\n";
            break;
        case 2:
            sql += " \t\r\n";
            break;
        case 3:
            sql +=
                "  WHERE E.NAME LIKE '%\x83\x7c\x83\x43\x83\x93\x83\x67%' -- \x81\x5b" + n + "\r\n";
            break;
        default:
            sql += "    AND D.DEPTNO = E.DEPTNO(+) / 2 ORDER BY 1\r\n";
            break;
        }
    }
    return sql;
}

// Visual Basic code of about `bytes` bytes, cut after a whole line.
std::string makeVisualBasic(size_t bytes) {
    std::string code = generateCode(CodeStyle::VisualBasic, makeSql(bytes), "wStrSQL").text;
    const size_t cut = code.rfind("\r\n", bytes);
    code.resize(cut == std::string::npos ? code.size() : cut + 2);
    return code;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

struct Case {
    const char* command;
    const std::string* input;
    const std::string* path;
    std::function<Conversion(std::string_view)> convert;
    // Feeds the input in pieces, clearing `out` after each; gives the output size.
    std::function<size_t(std::string_view, tarnwick::ByteBuffer& out)> feedPieces;
};

constexpr size_t PieceBytes = size_t{256} << 10;

template <class Scan>
size_t feedPieces(Scan scan, std::string_view input, tarnwick::ByteBuffer& out) {
    size_t total = 0;
    for (size_t at = 0; at < input.size(); at += PieceBytes) {
        scan.feed(input.substr(at, PieceBytes), out);
        total += out.size();
        out.clear();
    }
    scan.finish(out);
    total += out.size();
    out.clear();
    return total;
}

struct Figures {
    double cat = 0;
    double reused = 0;
    double pieces = 0;
    double fresh = 0;
    double floor = 0;
    double tool = 0;
    double toolOneThread = 0; // the generators only
    size_t outputSize = 0;
};

double convertSeconds(const Case& c, size_t& outputSize) {
    return medianSeconds([&] {
        const Conversion result = c.convert(*c.input);
        if (result.refused)
            throw std::runtime_error(std::string(c.command) + " refused its input");
        outputSize = result.text.size();
    });
}

double piecesSeconds(const Case& c, size_t outputSize) {
    tarnwick::ByteBuffer out;
    return medianSeconds([&] {
        if (c.feedPieces(*c.input, out) != outputSize)
            throw std::runtime_error(std::string(c.command) + " in pieces gives other output");
    });
}

// Time to fill a newly allocated block of `size` bytes.
double freshFillSeconds(size_t size) {
    return medianSeconds([&] {
        std::unique_ptr<char[]> block(new char[size]);
        std::memset(block.get(), 'x', size);
        volatile char sink = block[size / 2];
        (void)sink;
    });
}

// Milliseconds, MB/s and the ratio to cat for one measurement.
void printFigure(double seconds, double catSeconds, double megabytes) {
    std::printf(" %8.1f %6.0f %5.2f |", seconds * 1e3, megabytes / seconds, seconds / catSeconds);
}

} // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const size_t bytes = megabytes * 1000 * 1000;

    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_convert.XXXXXX";
    if (!mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string sqlPath = dir + "/input.sql";
    const std::string vbPath = dir + "/input.bas";
    const std::string sql = makeSql(bytes);
    const std::string vb = makeVisualBasic(bytes);
    writeFile(sqlPath, sql);
    writeFile(vbPath, vb);

    const std::string tool = TARNWICK_CONVERT_PATH;
    const Case cases[] = {
        {"extract", &vb, &vbPath, [](std::string_view in) { return extractSql(in); },
         [](std::string_view in, tarnwick::ByteBuffer& out) {
             return feedPieces(SqlExtractor(), in, out);
         }},
        {"vb", &sql, &sqlPath,
         [](std::string_view in) { return generateCode(CodeStyle::VisualBasic, in, "wStrSQL"); },
         [](std::string_view in, tarnwick::ByteBuffer& out) {
             return feedPieces(CodeGenerator(CodeStyle::VisualBasic, "wStrSQL"), in, out);
         }},
        {"cpp", &sql, &sqlPath,
         [](std::string_view in) { return generateCode(CodeStyle::Cpp, in, "wStrSQL"); },
         [](std::string_view in, tarnwick::ByteBuffer& out) {
             return feedPieces(CodeGenerator(CodeStyle::Cpp, "wStrSQL"), in, out);
         }},
        {"ostrand", &sql, &sqlPath,
         [](std::string_view in) { return generateCode(CodeStyle::Ostrand, in, "wStrSQL"); },
         [](std::string_view in, tarnwick::ByteBuffer& out) {
             return feedPieces(CodeGenerator(CodeStyle::Ostrand, "wStrSQL"), in, out);
         }},
    };
    constexpr size_t CaseCount = std::size(cases);

    int status = 0;
    try {
        Figures figures[CaseCount];
        // Fresh memory first, while the allocator still maps every large
        // block anew and unmaps it when freed.
        for (size_t i = 0; i < CaseCount; ++i) {
            const Case& c = cases[i];
            Figures& f = figures[i];
            f.fresh = convertSeconds(c, f.outputSize);
            f.floor = freshFillSeconds(f.outputSize);
            // cat and the tool in turns, 11 rounds.
            std::vector<std::function<void()>> works = {[&] {
                                                            runQuietly({"cat", *c.path});
                                                        },
                                                        [&] {
                                                            runQuietly({tool, c.command, *c.path});
                                                        }};
            if (std::string(c.command) != "extract")
                works.push_back([&] {
                    runQuietly({tool, c.command, *c.path}, "TARNWICK_CONVERT_THREADS=1");
                });
            const std::vector<double> medians = medianSecondsInTurns(works, 11);
            f.cat = medians[0];
            f.tool = medians[1];
            if (medians.size() > 2)
                f.toolOneThread = medians[2];
        }
        // From here on large blocks come from the heap and stay there.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
        for (size_t i = 0; i < CaseCount; ++i) {
            figures[i].reused = convertSeconds(cases[i], figures[i].outputSize);
            figures[i].pieces = piecesSeconds(cases[i], figures[i].outputSize);
        }

        double load[1] = {0};
        getloadavg(load, 1);
        std::printf("input: %.1f MB SQL, %.1f MB Visual Basic code (for extract), in %s; "
                    "load average %.2f\n",
                    sql.size() / 1e6, vb.size() / 1e6, dir.c_str(), load[0]);
        std::printf("%-8s %7s | %-21s | %-21s | %-21s %8s | %-21s | %-21s\n", "", "cat",
                    "reused memory", "pieces", "fresh memory", "", "tool (streamed)",
                    "tool, one thread");
        std::printf("%-8s %7s |", "", "ms");
        const char* columns = " %8s %6s %5s |";
        std::printf(columns, "ms", "MB/s", "x cat");
        std::printf(columns, "ms", "MB/s", "x cat");
        std::printf(columns, "ms", "MB/s", "x cat");
        std::printf(" %8s |", "floor ms");
        std::printf(columns, "ms", "MB/s", "x cat");
        std::printf(columns, "ms", "MB/s", "x cat");
        std::printf(" %s\n", "output MB");
        for (size_t i = 0; i < CaseCount; ++i) {
            const Figures& f = figures[i];
            const double inMegabytes = cases[i].input->size() / 1e6;
            std::printf("%-8s %7.1f |", cases[i].command, f.cat * 1e3);
            printFigure(f.reused, f.cat, inMegabytes);
            printFigure(f.pieces, f.cat, inMegabytes);
            printFigure(f.fresh, f.cat, inMegabytes);
            std::printf(" %8.1f |", f.floor * 1e3);
            printFigure(f.tool, f.cat, inMegabytes);
            if (f.toolOneThread > 0)
                printFigure(f.toolOneThread, f.cat, inMegabytes);
            else
                std::printf(" %8s %6s %5s |", "-", "-", "-");
            std::printf(" %.1f\n", f.outputSize / 1e6);
        }
        // The goal for the tool on a regular file, against cat of the same file.
        for (size_t i = 0; i < CaseCount; ++i) {
            const std::string command = cases[i].command;
            if (command != "extract" && command != "vb")
                continue;
            const double ratio = figures[i].tool / figures[i].cat;
            std::printf("tarnwick-convert %-7s / cat: %5.2f x   goal <= 3 x   %s\n",
                        command.c_str(), ratio, ratio <= 3 ? "met" : "MISSED");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_convert: %s\n", e.what());
        status = 1;
    }
    std::remove(sqlPath.c_str());
    std::remove(vbPath.c_str());
    rmdir(dir.c_str());
    return status;
}
