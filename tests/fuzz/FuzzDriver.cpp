// Runs one fuzz target (a file defining LLVMFuzzerTestOneInput) without
// libFuzzer: first every file of the corpus directories and files named on
// the command line, each once, then mutations of them (bit flips, bytes
// set, inserted and erased, slices copied, spliced between inputs and
// repeated up to some thousand times, so that deep nesting is tried) until
// a time or a count runs out. The mutations are seeded, so a run is
// repeated exactly by its seed. No coverage guidance: a mutated input joins
// the pool now and then, so that changes pile up.
//
// Flags, as libFuzzer spells them so that the same test command serves
// both: -max_total_time=S (default 10), -runs=N (default unlimited),
// -seed=N (default 1), -max_len=N (default 4096; repetition may go to 16
// times that), -timeout=S (one input, default 10). Other "-" flags are
// ignored.
//
// An input that ends the process (a violated check aborts, a sanitizer
// reports, a signal, or a run past the timeout) is written to
// "crash-input" in the working directory and its first bytes printed, for
// a rerun: TARGET crash-input.
// Thread: the main thread only.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

#if defined(_WIN32)
// No alarm() on Windows: a run past the timeout is ended by the test's own
// limit there, without the input saved. No sigaltstack() either.
constexpr int TimeoutSignal = 0;
constexpr int WriteFlags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY;
void startTimeout(unsigned) {}
#else
constexpr int TimeoutSignal = SIGALRM;
constexpr int WriteFlags = O_WRONLY | O_CREAT | O_TRUNC;
void startTimeout(unsigned seconds) {
    alarm(seconds);
}
#endif

// The input under test, for the signal handler.
const std::string* current = nullptr;

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeText(const char* text) {
    writeAll(2, text, strlen(text));
}

// Async-signal-safe: write(), open(), no allocation.
extern "C" void onFatalSignal(int signal) {
    if (TimeoutSignal != 0 && signal == TimeoutSignal)
        writeText("\nfuzz: one input ran past the timeout\n");
    if (current != nullptr) {
        int fd = open("crash-input", WriteFlags, 0644);
        if (fd >= 0) {
            writeAll(fd, current->data(), current->size());
            close(fd);
        }
        writeText("\nfuzz: the input is in crash-input; its first bytes: \"");
        static const char hex[] = "0123456789abcdef";
        size_t shown = std::min<size_t>(current->size(), 160);
        for (size_t k = 0; k < shown; ++k) {
            unsigned char c = static_cast<unsigned char>((*current)[k]);
            if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
                writeAll(2, reinterpret_cast<const char*>(&c), 1);
            } else {
                char escaped[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
                writeAll(2, escaped, 4);
            }
        }
        writeText("\"\n");
    }
    std::signal(signal, SIG_DFL);
    std::raise(TimeoutSignal != 0 && signal == TimeoutSignal ? SIGABRT : signal);
}

void catchFatalSignals() {
#if defined(_WIN32)
    for (int s : {SIGABRT, SIGFPE, SIGILL, SIGSEGV})
        std::signal(s, onFatalSignal);
#else
    // A stack overflow needs a stack of its own to be reported on.
    static std::vector<char> altStack(1 << 16);
    stack_t ss{};
    ss.ss_sp = altStack.data();
    ss.ss_size = altStack.size();
    sigaltstack(&ss, nullptr);
    std::vector<int> signals = {SIGABRT, SIGALRM, SIGFPE, SIGILL};
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reports these itself, then aborts.
    signals.push_back(SIGSEGV);
    signals.push_back(SIGBUS);
#endif
    for (int s : signals) {
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        action.sa_flags = SA_ONSTACK;
        sigaction(s, &action, nullptr);
    }
#endif
}

struct Options {
    double seconds = 10;
    long long runs = -1;
    unsigned seed = 1;
    size_t maxLength = 4096;
    unsigned timeout = 10;
    std::vector<std::string> paths;
};

Options readOptions(int argc, char** argv) {
    Options o;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        auto value = [&](const char* flag) -> const char* {
            size_t n = strlen(flag);
            return arg.compare(0, n, flag) == 0 ? arg.c_str() + n : nullptr;
        };
        if (const char* v = value("-max_total_time="))
            o.seconds = std::atof(v);
        else if (const char* v = value("-runs="))
            o.runs = std::atoll(v);
        else if (const char* v = value("-seed="))
            o.seed = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        else if (const char* v = value("-max_len="))
            o.maxLength = std::max<size_t>(1, std::strtoull(v, nullptr, 10));
        else if (const char* v = value("-timeout="))
            o.timeout = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        else if (arg.empty() || arg[0] != '-')
            o.paths.push_back(arg);
    }
    return o;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void runOne(const std::string& input, unsigned timeout) {
    current = &input;
    startTimeout(timeout);
    // A copy of exactly the input's size, so that a read past its end is
    // seen by AddressSanitizer.
    std::vector<uint8_t> bytes(input.begin(), input.end());
    LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    startTimeout(0);
    current = nullptr;
}

class Mutator {
public:
    Mutator(unsigned seed, size_t maxLength) : random_(seed), maxLength_(maxLength) {}

    std::string mutate(std::string s, const std::vector<std::string>& pool) {
        int count = 1 + static_cast<int>(below(4));
        for (int k = 0; k < count; ++k)
            once(s, pool);
        return s;
    }

private:
    size_t below(size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_);
    }

    char interestingByte() {
        static const unsigned char bytes[] = {
            0x00, 0x7f, 0x80, 0x81, 0x8e, 0x8f, 0x9f, 0xa0, 0xa1, 0xc0, 0xc2, 0xdf, 0xe0,
            0xed, 0xef, 0xf0, 0xf4, 0xfc, 0xfd, 0xfe, 0xff, '\'', '"',  '(',  ')',  '\r',
            '\n', '-',  '*',  '/',  '.',  ',',  ';',  ' ',  '0',  '9',  'e',  'E',  '+'};
        return static_cast<char>(bytes[below(sizeof bytes)]);
    }

    void once(std::string& s, const std::vector<std::string>& pool) {
        switch (below(8)) {
        case 0: // flip a bit
            if (!s.empty())
                s[below(s.size())] ^= static_cast<char>(1u << below(8));
            break;
        case 1: // set a byte
            if (!s.empty())
                s[below(s.size())] = below(2) ? interestingByte() : static_cast<char>(below(256));
            break;
        case 2: { // insert bytes
            size_t n = 1 + below(4);
            for (size_t k = 0; k < n && s.size() < maxLength_; ++k)
                s.insert(s.begin() + static_cast<long>(below(s.size() + 1)),
                         below(2) ? interestingByte() : static_cast<char>(below(256)));
            break;
        }
        case 3: // erase a range
            if (!s.empty()) {
                size_t at = below(s.size());
                s.erase(at, 1 + below(std::min<size_t>(s.size() - at, 16)));
            }
            break;
        case 4: // copy a slice of itself elsewhere
            if (!s.empty() && s.size() < maxLength_) {
                size_t at = below(s.size());
                std::string slice = s.substr(at, 1 + below(std::min<size_t>(s.size() - at, 32)));
                s.insert(below(s.size() + 1), slice);
            }
            break;
        case 5: { // splice in a slice of another input
            const std::string& other = pool[below(pool.size())];
            if (!other.empty() && s.size() < maxLength_) {
                size_t at = below(other.size());
                s.insert(below(s.size() + 1),
                         other.substr(at, 1 + below(std::min<size_t>(other.size() - at, 64))));
            }
            break;
        }
        case 6: // repeat a short slice many times: deep nesting, long runs
            if (!s.empty() && below(4) == 0) {
                size_t at = below(s.size());
                std::string slice = s.substr(at, 1 + below(std::min<size_t>(s.size() - at, 8)));
                size_t times = 1 + below(3000);
                times = std::min(times, (16 * maxLength_ - std::min(s.size(), 16 * maxLength_)) /
                                            slice.size());
                std::string repeated;
                repeated.reserve(slice.size() * times);
                for (size_t k = 0; k < times; ++k)
                    repeated += slice;
                s.insert(at, repeated);
            }
            break;
        default: // truncate
            if (!s.empty())
                s.resize(below(s.size()));
            break;
        }
        if (s.size() > 16 * maxLength_)
            s.resize(16 * maxLength_);
    }

    std::mt19937 random_;
    size_t maxLength_;
};

} // namespace

int main(int argc, char** argv) {
    Options options = readOptions(argc, argv);
    catchFatalSignals();
    std::vector<std::string> pool;
    for (const std::string& path : options.paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files)
                pool.push_back(readFile(file));
        } else if (std::filesystem::is_regular_file(path, error)) {
            pool.push_back(readFile(path));
        } else {
            std::fprintf(stderr, "fuzz: no such file or directory: %s\n", path.c_str());
            return 2;
        }
    }
    auto start = std::chrono::steady_clock::now();
    long long runs = 0;
    for (const std::string& input : pool) {
        runOne(input, options.timeout);
        ++runs;
    }
    std::printf("fuzz: %zu inputs replayed\n", pool.size());
    if (pool.empty())
        pool.emplace_back();
    const size_t replayed = pool.size();
    Mutator mutator(options.seed, options.maxLength);
    std::mt19937 pick(options.seed ^ 0x5eedu);
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while ((options.runs < 0 || runs < options.runs) && elapsed() < options.seconds) {
        const std::string& base = pool[pick() % pool.size()];
        std::string input = mutator.mutate(base, pool);
        runOne(input, options.timeout);
        ++runs;
        // Some mutated inputs become bases, so that changes accumulate; the
        // seeds stay.
        if (pick() % 16 == 0 && input.size() <= options.maxLength) {
            if (pool.size() < replayed + 2000)
                pool.push_back(std::move(input));
            else
                pool[replayed + pick() % 2000] = std::move(input);
        }
    }
    std::printf("fuzz: %lld runs in %.1f s, seed %u: no check failed\n", runs, elapsed(),
                options.seed);
    return 0;
}
