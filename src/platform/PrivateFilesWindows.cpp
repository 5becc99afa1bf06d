/*
 * Implements the private-file rules with Win32 calls. Paths are opened with
 * FILE_FLAG_OPEN_REPARSE_POINT so a symbolic link or junction is examined as itself. Folders and
 * files are made without security attributes and take their parent's access list. The owner is
 * compared with ownedByUser. Refusals are Japanese sentences, with Windows error codes turned into
 * strerror text through errnoFrom.
 */
#include "PrivateFiles.h"

#include "WindowsFiles.h"

#include <cstring>

namespace tarnwick::platform::privatefiles {
namespace {

using windows::errnoFrom;
using windows::ownedByUser;
using windows::widePath;

// Opens made with this block no other open of the same object.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Translates a Windows error code to an errno value first, so the text matches the POSIX messages.
std::string systemWords(DWORD error) {
    return std::string("（") + std::strerror(errnoFrom(error)) + "）";
}

std::string linkRefusal(const std::string& path) {
    return path + " はシンボリックリンクです。他の人が置いたかもしれないリンクの先には書き込み"
                  "ません。";
}

std::string foreignOwner(const std::string& path, const std::string& owner) {
    return path + " の所有者が別のユーザー (SID " + owner + ") です。";
}

// `path` itself, never what a link there names: a folder too (backup
// semantics), for reading its attributes and owner.
HANDLE openNoFollow(const std::string& path, DWORD access) {
    // READ_CONTROL allows the object's security information, and so its owner, to be read through
    // this handle.
    return CreateFileW(widePath(path).c_str(), access | FILE_READ_ATTRIBUTES | READ_CONTROL,
                       ShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

} // namespace

std::string makeFolders(const std::string& path) {
    // Both separators are accepted. Prefixes that cannot be made, such as a drive "C:" or one that
    // exists, fail quietly; only the final CreateDirectoryW is checked.
    for (size_t slash = path.find_first_of("/\\", 1); slash != std::string::npos;
         slash = path.find_first_of("/\\", slash + 1))
        CreateDirectoryW(widePath(path.substr(0, slash)).c_str(), nullptr);
    if (!CreateDirectoryW(widePath(path).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        return path + " を作成できません" + systemWords(GetLastError()) + "。";
    // GetFileAttributesW follows links, so a linked data folder is accepted, as on POSIX.
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return path + " を調べられません" + systemWords(GetLastError()) + "。";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return path + " はフォルダではありません" + systemWords(ERROR_DIRECTORY) + "。";
    return {};
}

std::string resolved(const std::string& path) {
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT so that links are followed; backup semantics
    // lets folders open too.
    HANDLE handle = CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED);
    // A buffer that is too small makes the call return the size it needs, terminator included, so
    // one retry with a larger buffer is enough. A second result of zero or too large leaves `path`
    // unchanged.
    if (n >= final.size()) {
        final.resize(n + 1);
        n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (n == 0 || n >= final.size())
        return path;
    final.resize(n);
    // "\\?\C:\x" is "C:\x"; "\\?\UNC\server\x" is "\\server\x".
    if (final.starts_with(L"\\\\?\\UNC\\"))
        final = L"\\\\" + final.substr(8);
    else if (final.starts_with(L"\\\\?\\"))
        final = final.substr(4);
    std::string out = fromPath(std::filesystem::path(final));
    // The program splits paths at '/', which Windows takes as well.
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string usePrivateFolder(const std::string& path) {
    // Creating first means a missing folder takes its parent's access list. An existing one is
    // only examined.
    if (!CreateDirectoryW(widePath(path).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        return path + " を作成または書き込みできません" + systemWords(GetLastError()) + "。";
    HANDLE handle = openNoFollow(path, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return path + " を調べられません" + systemWords(GetLastError()) + "。";
    BY_HANDLE_FILE_INFORMATION info{};
    std::string refusal;
    std::string owner;
    // The checks run in this order: information readable, no reparse point, a folder, owned by the
    // user. The first failure is the refusal, and the handle is closed on every one of these
    // paths.
    if (!GetFileInformationByHandle(handle, &info))
        refusal = path + " を調べられません" + systemWords(GetLastError()) + "。";
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        refusal = linkRefusal(path);
    else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        refusal = path + " はフォルダではありません" + systemWords(ERROR_DIRECTORY) + "。";
    else if (!ownedByUser(handle, &owner))
        refusal = foreignOwner(path, owner);
    CloseHandle(handle);
    return refusal;
}

Entry inspect(const std::string& path) {
    HANDLE handle = openNoFollow(path, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        // Only nothing there is Missing; what cannot be looked at is refused.
        const DWORD error = GetLastError();
        // Only these two errors count as nothing there. Access denied and others come back as
        // Other with a refusal.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {Kind::Missing, {}};
        return {Kind::Other, path + " を調べられません" + systemWords(error) + "。"};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    Entry entry{Kind::Other, {}};
    std::string owner;
    if (!GetFileInformationByHandle(handle, &info))
        entry = {Kind::Missing, {}};
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        entry = {Kind::Other, linkRefusal(path)};
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
             GetFileType(handle) != FILE_TYPE_DISK)
        entry = {Kind::Other, {}};
    else if (!ownedByUser(handle, &owner))
        entry = {Kind::File, foreignOwner(path, owner)};
    else
        entry = {Kind::File, {}};
    CloseHandle(handle);
    return entry;
}

std::string createPrivateFile(const std::string& path) {
    // CREATE_NEW fails on anything at `path`, a link included.
    HANDLE handle =
        CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // The text covers both an existing entry and a failure to create the file.
    if (handle == INVALID_HANDLE_VALUE)
        return path + " を作成または書き込みできません" + systemWords(GetLastError()) + "。";
    CloseHandle(handle);
    return {};
}

std::optional<std::string> readOwnFile(const std::string& path) {
    HANDLE handle = openNoFollow(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    std::optional<std::string> bytes;
    // These checks match inspect(): a disk file, not a reparse point or a folder, owned by the
    // user. Otherwise nothing is read and none is returned.
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
        ownedByUser(handle)) {
        bytes.emplace();
        bytes->reserve(
            static_cast<size_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow));
        char chunk[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) {
                // End of file reported as an error still keeps the bytes. Any other read failure
                // discards them.
                if (GetLastError() != ERROR_HANDLE_EOF)
                    bytes.reset();
                break;
            }
            if (got == 0)
                break;
            bytes->append(chunk, got);
        }
    }
    CloseHandle(handle);
    return bytes;
}

void removeFile(const std::string& path) {
    DeleteFileW(widePath(path).c_str());
}

} // namespace tarnwick::platform::privatefiles
