#include "ChildProcess.h"

#include "NativePath.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <io.h>
#include <iterator>
#include <stdexcept>
#include <windows.h>

namespace tarnwick::testing {
namespace {

constexpr const wchar_t* OutPath = L"child-stdout.bin";
constexpr const wchar_t* ErrPath = L"child-stderr.bin";

std::string readWholeFile(const wchar_t* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring wide(const std::string& text) {
    return platform::toPath(text).native();
}

// One argument as CommandLineToArgvW and the C runtime split it again.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    for (auto it = arg.begin();; ++it) {
        size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        out.push_back(*it);
    }
    out.push_back(L'"');
    return out;
}

std::wstring upper(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towupper(c));
    return out;
}

std::wstring nameOf(const std::wstring& entry) {
    // "=C:=C:\dir" entries (a drive's current folder) begin with '='.
    const size_t equals = entry.find(L'=', 1);
    return upper(entry.substr(0, equals));
}

// The parent's environment with `overrides` in, as CreateProcessW takes it:
// sorted by name without regard to case, each entry ended by a NUL, the
// block by another.
std::wstring environmentBlock(const std::vector<std::string>& overrides) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
            entries.emplace_back(entry);
        FreeEnvironmentStringsW(block);
    }
    for (const std::string& o : overrides) {
        const std::wstring entry = wide(o);
        const std::wstring name = nameOf(entry);
        std::erase_if(entries, [&](const std::wstring& e) { return nameOf(e) == name; });
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return nameOf(a) < nameOf(b); });
    std::wstring block;
    for (const std::wstring& e : entries) {
        block += e;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

std::wstring fullPath(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(written < n ? written : 0);
    return full.empty() ? path : full;
}

HANDLE outputFile(const wchar_t* path) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create the child's output file");
    return file;
}

// Starts `program` with `input` (inheritable) as its standard input.
HANDLE spawnChild(const std::string& program, const std::vector<std::string>& args, HANDLE input,
                  const std::vector<std::string>& environment) {
    const std::wstring application = fullPath(wide(program));
    std::wstring commandLine = quoted(application);
    for (const std::string& arg : args)
        commandLine += L" " + quoted(wide(arg));
    std::wstring block = environmentBlock(environment);

    HANDLE out = outputFile(OutPath);
    HANDLE err = outputFile(ErrPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process);
    CloseHandle(out);
    CloseHandle(err);
    if (!started)
        throw std::runtime_error("cannot start " + program);
    CloseHandle(process.hThread);
    return process.hProcess;
}

ChildResult waitForChild(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    ChildResult result;
    result.exitCode = static_cast<int>(code);
    result.out = readWholeFile(OutPath);
    result.err = readWholeFile(ErrPath);
    return result;
}

void feed(HANDLE pipe, std::string_view input) {
    while (!input.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(input.size(), 1 << 20));
        if (!WriteFile(pipe, input.data(), chunk, &written, nullptr))
            return; // the child stopped reading (ERROR_NO_DATA, ERROR_BROKEN_PIPE)
        input.remove_prefix(written);
    }
}

} // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     std::string_view input, const std::vector<std::string>& environment) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0))
        throw std::runtime_error("pipe failed");
    // Only the child's end is inherited: the child must see the end of its
    // input once this side closes.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    HANDLE process = nullptr;
    try {
        process = spawnChild(program, args, readEnd, environment);
    } catch (...) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        throw;
    }
    CloseHandle(readEnd);
    feed(writeEnd, input);
    CloseHandle(writeEnd);
    return waitForChild(process);
}

ChildResult runChildOn(const std::string& program, const std::vector<std::string>& args,
                       int stdinFd, const std::vector<std::string>& environment) {
    HANDLE own = reinterpret_cast<HANDLE>(_get_osfhandle(stdinFd));
    HANDLE inherited = nullptr;
    if (own == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &inherited, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        throw std::runtime_error("no handle for the child's input");
    HANDLE process = nullptr;
    try {
        process = spawnChild(program, args, inherited, environment);
    } catch (...) {
        CloseHandle(inherited);
        throw;
    }
    CloseHandle(inherited);
    return waitForChild(process);
}

void killThisProcess() {
    TerminateProcess(GetCurrentProcess(), KilledExitCode);
    std::abort(); // not reached
}

} // namespace tarnwick::testing
