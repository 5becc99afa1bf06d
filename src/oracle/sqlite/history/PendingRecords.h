#pragma once
// One process's statements on their way into the statement record: a ring of
// records in a file of fixed size mapped into memory, so that noting a
// statement costs a copy into memory and no system call, yet survives the
// process being killed (the pages belong to the file, not to the process).
// A record is committed by advancing the ring's written offset after its
// bytes, so a process killed while it writes one loses only that one.
//
// Offsets are logical (they grow for the life of the file); a ring position
// is the offset modulo the capacity. What has been merged is the caller's to
// keep (with the record it was merged into, so that a merge happens once);
// release() frees the space up to it.
//
// The owner holds the file for its life (HeldMappedFile.h: a lock on Linux,
// an open without sharing on Windows); a file that can be held belongs to a
// process that ended, and may be adopted to merge what it left.
//
// Thread: append() and written() on one thread (the statement's), read(),
// release() and written() on another (the merger's); the rest on whichever
// thread owns the object, not concurrently with those.
#include "HeldMappedFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::oracle::sqlite {

class PendingRecords {
public:
    struct Entry {
        std::int64_t userId = 0;
        std::int64_t time = 0; // seconds since the epoch
        std::string text;
    };

    static constexpr std::uint64_t DefaultCapacity = 4 * 1024 * 1024;

    // Makes a new file at `path` (mode 0600, its blocks reserved so a full
    // disk shows here and never as a fault on a mapped page), named only
    // once it is locked and written where the file system allows; null with
    // `error` set when it cannot.
    static std::unique_ptr<PendingRecords> create(const std::string& path, std::string& error,
                                                  std::uint64_t capacity = DefaultCapacity);
    // Opens a file another process left; null while its owner lives, or
    // when it is not such a file (one an ended process left half made is
    // removed).
    static std::unique_ptr<PendingRecords> adopt(const std::string& path);
    ~PendingRecords();
    PendingRecords(const PendingRecords&) = delete;
    PendingRecords& operator=(const PendingRecords&) = delete;

    // False when the ring has no room for the record (nothing is written).
    bool append(std::int64_t userId, std::int64_t time, std::string_view text);
    std::uint64_t written() const;
    // The records in [from, to), `to` at most written(). A record that does
    // not read as one (a file damaged by hand) ends the reading; the offset
    // reached is returned.
    std::uint64_t read(std::uint64_t from, std::uint64_t to, std::vector<Entry>& out) const;
    void release(std::uint64_t upTo);

    const std::string& path() const { return path_; }
    // Deletes the file; nothing is read or appended after it (on Windows
    // the mapping goes with the file).
    void remove();

private:
    PendingRecords(std::string path, std::unique_ptr<platform::HeldMappedFile> file,
                   std::uint64_t capacity);
    void copyIn(std::uint64_t at, const void* bytes, size_t size);
    void copyOut(std::uint64_t at, void* bytes, size_t size) const;

    std::string path_;
    std::unique_ptr<platform::HeldMappedFile> file_;
    unsigned char* map_;
    std::uint64_t capacity_;
    std::uint64_t& written_;              // in the file's header
    std::atomic<std::uint64_t> released_; // in this process only
};

} // namespace tarnwick::oracle::sqlite
