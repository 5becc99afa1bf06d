/*
 * Loads DLLs and pins each one, so it stays loaded for the life of the process, and turns each
 * failure into a UTF-8 reason. A bare name goes to loadByName. That function tries the default
 * folders first, then walks PATH by hand, loading each existing copy with its own folder searched
 * for dependencies. A name with a folder part is made absolute, refused if it is a folder or a
 * device, and then loaded the same way. Error boxes are turned off for this thread during each
 * load.
 */
#include "SharedLibrary.h"

#include "NativePath.h"

#include <windows.h>

namespace tarnwick::platform {

namespace {

std::string utf8(const std::wstring& text) {
    return fromPath(std::filesystem::path(text));
}

// The system's message for `error` in the user's language, and its number.
std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // `n` counts characters without the terminator. The trailing CR LF that system messages end
    // with is stripped below.
    std::wstring message = n != 0 && text ? std::wstring(text, n) : std::wstring();
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    // When no message text is found, the result is "エラー (<number>)".
    return (message.empty() ? std::string("エラー") : utf8(message)) + " (" +
           std::to_string(error) + ")";
}

bool hasFolder(const std::string& name) {
    // A ':' counts as a folder part, so a name such as "C:x.dll" takes the path route rather than
    // the search.
    return name.find_first_of("/\\:") != std::string::npos;
}

// Why a path must not reach the loader, or empty.
std::string notARegularFile(const std::wstring& path) {
    // Paths in the device namespace are refused by their prefix, before any attribute query.
    if (path.starts_with(L"\\\\.\\") || path.starts_with(L"//./"))
        return "通常のファイルではないため読み込みません (デバイス)";
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {}; // the loader says what is wrong
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "通常のファイルではないため読み込みません (フォルダー)";
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return "通常のファイルではないため読み込みません (デバイス)";
    return {};
}

// Loads with no error box for a missing or damaged file, and pins what
// loaded so that it is never unloaded.
HMODULE loadPinned(const std::wstring& path, DWORD flags) {
    DWORD previous = 0;
    // SetThreadErrorMode affects only the calling thread, and the previous mode is restored after
    // the load.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, flags);
    // The load's error is saved here because the calls that follow can overwrite it. It is
    // restored at the end, so callers read the error of the load itself.
    const DWORD error = GetLastError();
    SetThreadErrorMode(previous, nullptr);
    if (module) {
        HMODULE same = nullptr;
        // FROM_ADDRESS with the module's base address names that same module. PIN keeps it loaded
        // whatever FreeLibrary is called later.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(module), &same);
    }
    SetLastError(error);
    return module;
}

// Dependencies are searched in the DLL's own folder first, then in the default folders.
constexpr DWORD BesideItself = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// The first call gives the size with the terminator; on success the second call gives the written
// length without it. For example, n = 20 and written = 19 leaves 19 characters. A failure or a
// changed size falls back to the path as given.
std::wstring fullPath(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(written < n ? written : 0);
    return full.empty() ? path : full;
}

// Uses the same two-call size pattern. An unset variable gives an empty string.
std::wstring variable(const wchar_t* name) {
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0)
        return {};
    std::wstring value(n, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, value.data(), n);
    value.resize(written < n ? written : 0);
    return value;
}

// A name alone: the program's and the system's folders, then PATH.
void* loadByName(const std::wstring& name, std::string& reason) {
    if (HMODULE module = loadPinned(name, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
        return module;
    // This error is kept for the reason given when no copy is found anywhere on PATH.
    const DWORD first = GetLastError();
    std::string found; // why each copy of it on PATH did not load
    const std::wstring path = variable(L"PATH");
    // Using `<=` lets the segment after the last ';' be read. Empty segments are skipped: "A;;B"
    // gives A, then nothing, then B.
    for (size_t from = 0; from <= path.size();) {
        size_t end = path.find(L';', from);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring folder = path.substr(from, end - from);
        from = end + 1;
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        if (folder.empty())
            continue;
        if (folder.back() != L'\\' && folder.back() != L'/')
            folder += L'\\';
        const std::wstring candidate = fullPath(folder + name);
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        // Only files that exist and are not folders are tried, so a missing copy adds nothing to
        // the reason.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (HMODULE module = loadPinned(candidate, BesideItself))
            return module;
        // Each failed copy adds "path: message", and the entries are joined with "; ".
        found +=
            (found.empty() ? "" : "; ") + utf8(candidate) + ": " + systemMessage(GetLastError());
    }
    reason = found.empty()
                 ? systemMessage(first) + " (プログラムのフォルダー、システムのフォルダー、PATH "
                                          "のどのフォルダーにもありません)"
                 : found;
    return nullptr;
}

} // namespace

void* loadLibrary(const std::string& name, std::string& reason) {
    // The UTF-8 name is converted to its native wide form before any system call.
    const std::wstring wide = toPath(name).native();
    if (!hasFolder(name))
        return loadByName(wide, reason);
    const std::wstring full = fullPath(wide);
    if (std::string refused = notARegularFile(full); !refused.empty()) {
        reason = refused;
        return nullptr;
    }
    HMODULE module = loadPinned(full, BesideItself);
    if (!module)
        reason = systemMessage(GetLastError());
    return module;
}

void* librarySymbol(void* library, const char* symbol) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

// Drops one reference; a pinned module stays in memory.
void unloadLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace tarnwick::platform
