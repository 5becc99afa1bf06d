/*
 * Holds the file by a handle opened with share mode 0 and DELETE access, kept from create() or
 * adopt() until the destructor closes it. The mapping is a section handle plus one view over the
 * whole file; unmap() releases both and can run more than once. Deletion is only marked through
 * the handle and takes effect when the destructor closes it. So a failed create() and remove()
 * both end with the file gone once the object is destroyed.
 */
#include "HeldMappedFile.h"

#include "WindowsFiles.h"

namespace tarnwick::platform {

// Only create() and adopt() build an object, and both do so only with a valid file handle; mapping
// is null whenever no section is open.
struct HeldMappedFile::Native {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;

    // Closes the view before the section and nulls both, so the destructor can call it again after
    // remove() or a failed create().
    void unmap(unsigned char*& view) {
        if (view)
            UnmapViewOfFile(view);
        view = nullptr;
        if (mapping)
            CloseHandle(mapping);
        mapping = nullptr;
    }
    // Marks the file for deletion through its own handle (opened with
    // DELETE); it goes when the handle closes.
    void deleteOnClose() {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        // Needs the DELETE access that openHeld asks for.
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
};

HeldMappedFile::HeldMappedFile(std::string path, std::uint64_t size, std::unique_ptr<Native> native)
    : path_(std::move(path)), size_(size), native_(std::move(native)) {}

HeldMappedFile::~HeldMappedFile() {
    native_->unmap(map_);
    // Closing the last handle also carries out a deletion marked by deleteOnClose().
    CloseHandle(native_->file); // and with it the hold
}

namespace {

// The file itself, never what a link there names, shared with nobody.
HANDLE openHeld(const std::string& path, DWORD disposition) {
    // Share mode 0 makes every other open fail with a sharing violation, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which adopt() then refuses by its
    // attribute.
    return CreateFileW(windows::widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                       nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                           FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

} // namespace

std::unique_ptr<HeldMappedFile> HeldMappedFile::create(const std::string& path, std::uint64_t size,
                                                       int& error) {
    auto native = std::make_unique<Native>();
    native->file = openHeld(path, CREATE_NEW);
    if (native->file == INVALID_HANDLE_VALUE) {
        error = windows::lastErrno();
        return nullptr;
    }
    // Built before sizing so that the destructor closes the handle on every failure path below.
    auto file = std::unique_ptr<HeldMappedFile>(new HeldMappedFile(path, size, std::move(native)));
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    // Moving the pointer to size and calling SetEndOfFile sets the length that map() then maps in
    // full.
    if (!SetFilePointerEx(file->native_->file, end, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(file->native_->file) || !file->map()) {
        // Read before unmap and deleteOnClose, whose calls can change the thread's last error.
        error = windows::lastErrno();
        file->native_->unmap(file->map_);
        file->native_->deleteOnClose();
        return nullptr; // the destructor closes, and the file goes
    }
    return file;
}

int HeldMappedFile::publish() {
    return 0;
}

std::unique_ptr<HeldMappedFile> HeldMappedFile::adopt(const std::string& path) {
    // Fails while the holder lives (a sharing violation), and on a file
    // another adopter has marked for deletion.
    auto native = std::make_unique<Native>();
    native->file = openHeld(path, OPEN_EXISTING);
    if (native->file == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    // Refuses anything but a disk file that is no folder or link, and one whose link count is zero
    // because it has been deleted.
    if (GetFileType(native->file) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(native->file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
        info.nNumberOfLinks == 0) {
        CloseHandle(native->file);
        return nullptr;
    }
    const std::uint64_t size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    return std::unique_ptr<HeldMappedFile>(new HeldMappedFile(path, size, std::move(native)));
}

bool HeldMappedFile::readAt(std::uint64_t offset, void* into, size_t length) const {
    // The OVERLAPPED offset makes ReadFile read at that position, split into 32-bit halves.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // ReadFile takes a DWORD count, so a larger length is refused; a short read returns false as
    // well.
    return length <= MAXDWORD &&
           ReadFile(native_->file, into, static_cast<DWORD>(length), &got, &at) && got == length;
}

bool HeldMappedFile::map() {
    if (map_)
        return true;
    // The size goes in as high and low halves: 5 GiB (0x140000000) is passed as 1 and 0x40000000.
    native_->mapping =
        CreateFileMappingW(native_->file, nullptr, PAGE_READWRITE, static_cast<DWORD>(size_ >> 32),
                           static_cast<DWORD>(size_), nullptr);
    if (!native_->mapping)
        return false;
    void* view = MapViewOfFile(native_->mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0,
                               static_cast<SIZE_T>(size_));
    if (!view) {
        // The view is null here, so this only closes the section, and map_ stays null.
        native_->unmap(map_);
        return false;
    }
    map_ = static_cast<unsigned char*>(view);
    return true;
}

void HeldMappedFile::remove() {
    // The view and the section go first: Windows refuses to delete a file
    // that is mapped.
    if (map_)
        FlushViewOfFile(map_, 0);
    native_->unmap(map_);
    native_->deleteOnClose();
}

} // namespace tarnwick::platform
