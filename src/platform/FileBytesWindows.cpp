#include "FileBytes.h"

#include "WindowsFiles.h"

#include <atomic>
#include <cerrno>

namespace tarnwick::filebytes {
namespace {

using platform::windows::errnoFrom;
using platform::windows::widePath;

std::error_code lastError() {
    return {static_cast<int>(errnoFrom(GetLastError())), std::generic_category()};
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid())
            CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    std::error_code close() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) ? std::error_code() : lastError();
    }

private:
    HANDLE handle_;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A regular disk file: not a folder, not a device or pipe.
bool isRegular(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::error_code writeAllAt(HANDLE handle, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD size = static_cast<DWORD>(std::min<size_t>(bytes.size(), size_t{1} << 30));
        DWORD put = 0;
        if (!WriteFile(handle, bytes.data(), size, &put, &at))
            return lastError();
        if (put == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        bytes.remove_prefix(put);
        offset += put;
    }
    return {};
}

std::error_code readAll(HANDLE handle, std::string& out) {
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                return {};
            return lastError();
        }
        if (got == 0)
            return {};
        out.append(chunk, got);
    }
}

std::error_code cutAt(HANDLE handle, std::uint64_t length) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        return lastError();
    return {};
}

// The file a link finally names, so that writing replaces that file and
// keeps the link; the path itself when it is no link or names nothing.
std::string resolvedTarget(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    Handle handle(CreateFileW(widePath(path).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return path;
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFinalPathNameByHandleW(handle.get(), final.data(),
                                            static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (n == 0)
            return path;
        if (n < final.size()) {
            final.resize(n);
            break;
        }
        final.resize(n + 1);
    }
    return platform::fromPath(std::filesystem::path(final));
}

// A new, empty file beside `target`; never through a link planted at its name.
Handle createTemporary(const std::string& target, std::string& name) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.find_last_of("/\\");
    std::string prefix = slash == std::string::npos
                             ? "." + target
                             : target.substr(0, slash + 1) + "." + target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + "." + std::to_string(GetCurrentProcessId()) + "." +
               std::to_string(counter++) + "~";
        HANDLE handle = CreateFileW(widePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return Handle(handle);
    }
    SetLastError(ERROR_FILE_EXISTS);
    return Handle(INVALID_HANDLE_VALUE);
}

// Whether a replace failed because another program holds the target open.
bool heldOpen(const std::error_code& error) {
    return error == std::errc::permission_denied;
}

// Writes, flushes and closes `temporary`, then puts it in `target`'s place.
// `attributes` (those of the file it replaces, when it does) are given to it
// first, as the permission bits are on Linux. On failure the temporary file
// is gone and the target as it was.
std::error_code writeReplacing(const std::string& target, std::string_view bytes, DWORD attributes,
                               Handle& file, const std::string& temporary) {
    std::error_code error;
    if (attributes) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes;
        if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic))
            error = lastError();
    }
    if (!error)
        error = writeAllAt(file.get(), bytes, 0);
    if (!error && !FlushFileBuffers(file.get()))
        error = lastError();
    if (std::error_code closed = file.close(); !error)
        error = closed;
    if (!error && !MoveFileExW(widePath(temporary).c_str(), widePath(target).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = lastError();
    if (error)
        DeleteFileW(widePath(temporary).c_str());
    return error;
}

} // namespace

std::optional<std::string> read(const std::string& path) {
    Handle file(CreateFileW(widePath(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !isRegular(file.get(), info))
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow));
    if (readAll(file.get(), bytes))
        return std::nullopt;
    return bytes;
}

std::error_code write(const std::string& path, std::string_view bytes) {
    const std::string target = resolvedTarget(path);
    const DWORD attributes = GetFileAttributesW(widePath(target).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return std::make_error_code(std::errc::invalid_argument);

    std::string temporary;
    Handle file = createTemporary(target, temporary);
    if (!file.valid()) {
        std::error_code error = lastError();
        return exists ? writeInPlace(target, bytes) : error;
    }
    // Read-only stays the target's own: a read-only target refuses the
    // replace, as its in-place write does.
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    std::error_code error =
        writeReplacing(target, bytes, exists ? attributes & Kept : 0, file, temporary);
    if (error && exists && heldOpen(error))
        return writeInPlace(target, bytes);
    return error;
}

std::error_code writePrivate(const std::string& path, std::string_view bytes) {
    std::string temporary;
    Handle file = createTemporary(path, temporary);
    if (!file.valid())
        return lastError();
    // MoveFileExW replaces a link at `path` itself, never what it names.
    return writeReplacing(path, bytes, 0, file, temporary);
}

std::error_code writeInPlace(const std::string& path, std::string_view bytes) {
    Handle file(CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return lastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!isRegular(file.get(), info))
        return std::make_error_code(std::errc::invalid_argument);
    std::string old;
    old.reserve(static_cast<size_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow));
    if (std::error_code error = readAll(file.get(), old))
        return error;

    // From here to the end of the flush the file is neither old nor new.
    std::error_code error = writeAllAt(file.get(), bytes, 0);
    if (!error)
        error = cutAt(file.get(), bytes.size());
    if (!error && !FlushFileBuffers(file.get()))
        error = lastError();
    if (error) {
        // The old bytes go back over the blocks the file already had.
        if (!writeAllAt(file.get(), old, 0))
            cutAt(file.get(), old.size());
        FlushFileBuffers(file.get());
        return error;
    }
    return {};
}

} // namespace tarnwick::filebytes
