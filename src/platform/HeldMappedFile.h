#pragma once
// A file of fixed size mapped shared into memory and held by one process
// for the life of the object: what is stored in the mapping belongs to the
// file, so it survives the process being killed, and no other process takes
// the file over while its holder lives. A file no living process holds can
// be adopted by another (to take over what an ended process left).
//
// Linux: held by flock(LOCK_EX), which ends with the process. create()
// makes the file without a name (O_TMPFILE) where the file system allows
// and publish() links it at its path once the caller has written it, so no
// other process ever finds it half made; elsewhere it is made at its path
// (O_EXCL) and locked at once, and an adopter finds a half-made one by its
// contents. The blocks are reserved (posix_fallocate), so a full disk shows
// in create() and never as a fault on a mapped page. remove() unlinks; the
// mapping stays usable until destruction.
// Windows: held by being open without sharing (share mode 0): no other open
// of it succeeds while the holder lives, and the system closes the handle
// when the process ends however it ends; the pages written to the mapping
// still reach the file then. The file is made at its path (CREATE_NEW) with
// its length set (SetEndOfFile allocates it, so a full disk shows there);
// one that cannot be finished is deleted through its handle. A process
// killed before the caller wrote it leaves a file that an adopter finds by
// its contents, as on Linux without O_TMPFILE; publish() has nothing to do.
// A mapped file cannot be deleted there, so remove() unmaps first: nothing
// of bytes() may be used after it.
//
// Errors are errno values (Windows: the nearest to the Win32 error).
// Thread: bytes() is the caller's to share; the rest on one thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnwick::platform {

class HeldMappedFile {
public:
    // A new file of `size` bytes at `path`, mode 0600 (Windows: the folder's
    // access list), held and mapped; null with `error` set when it cannot.
    static std::unique_ptr<HeldMappedFile> create(const std::string& path, std::uint64_t size,
                                                  int& error);
    // Names a file create() made unnamed; 0 or errno. After it the file is
    // held as before.
    int publish();

    // The regular file at `path` (never through a link) when no living
    // process holds it: held now, not mapped yet. Null when it is held, is
    // not such a file, or was removed by another adopter meanwhile.
    static std::unique_ptr<HeldMappedFile> adopt(const std::string& path);

    ~HeldMappedFile();
    HeldMappedFile(const HeldMappedFile&) = delete;
    HeldMappedFile& operator=(const HeldMappedFile&) = delete;

    std::uint64_t size() const { return size_; }
    // Exactly `length` bytes at `offset`, or false.
    bool readAt(std::uint64_t offset, void* into, size_t length) const;
    // Maps the whole file (create() already has); false when it cannot.
    bool map();
    unsigned char* bytes() const { return map_; }
    // Deletes the file (see above for the mapping).
    void remove();

private:
    struct Native;
    HeldMappedFile(std::string path, std::uint64_t size, std::unique_ptr<Native> native);

    std::string path_;
    std::uint64_t size_;
    unsigned char* map_ = nullptr;
    std::unique_ptr<Native> native_;
};

} // namespace tarnwick::platform
