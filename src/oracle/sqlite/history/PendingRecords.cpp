/*
 * Keeps a ring of length-prefixed records in a memory-mapped file, behind a 4096-byte header that
 * holds the magic, the capacity and the written offset. create() writes the header before
 * publishing the file, and adopt() checks the magic and the size of a file another process left.
 * append() copies a record in at the logical written offset and then advances that offset in the
 * header. read() walks records from the caller's offset. release() tells append() how far space
 * may be reused.
 */
#include "PendingRecords.h"

#include <cstring>

namespace tarnwick::oracle::sqlite {
namespace {

constexpr char Magic[8] = {'T', 'W', 'P', 'E', 'N', 'D', '0', '1'};
constexpr std::uint64_t HeaderBytes = 4096; // magic, capacity, written
constexpr size_t RecordHead = 4 + 8 + 8;    // size, user, time

// Word k of the header starts at byte 8*k: word 0 is the magic, word 1 the capacity, word 2 the
// written offset.
std::uint64_t* headerWord(unsigned char* map, int k) {
    return reinterpret_cast<std::uint64_t*>(map + 8 * k);
}

} // namespace

// written_ is bound to header word 2, so each append updates the file itself; released_ starts at
// 0 in every process.
PendingRecords::PendingRecords(std::string path, std::unique_ptr<platform::HeldMappedFile> file,
                               std::uint64_t capacity)
    : path_(std::move(path)), file_(std::move(file)), map_(file_->bytes()), capacity_(capacity),
      written_(*headerWord(map_, 2)), released_(0) {}

PendingRecords::~PendingRecords() = default; // unmaps and closes, and with it the hold

std::unique_ptr<PendingRecords> PendingRecords::create(const std::string& path, std::string& error,
                                                       std::uint64_t capacity) {
    // Named only once held and written, where the system allows: another
    // process never finds a file half made.
    int code = 0;
    auto file = platform::HeldMappedFile::create(path, HeaderBytes + capacity, code);
    if (!file) {
        error = path + ": " + std::strerror(code);
        return nullptr;
    }
    unsigned char* bytes = file->bytes();
    std::memcpy(bytes, Magic, sizeof Magic);
    *headerWord(bytes, 1) = capacity;
    *headerWord(bytes, 2) = 0;
    if (int failed = file->publish(); failed != 0) {
        error = path + ": " + std::strerror(failed);
        return nullptr; // the file unmaps and closes
    }
    return std::unique_ptr<PendingRecords>(new PendingRecords(path, std::move(file), capacity));
}

std::unique_ptr<PendingRecords> PendingRecords::adopt(const std::string& path) {
    auto file = platform::HeldMappedFile::adopt(path);
    if (!file)
        return nullptr;
    unsigned char header[24];
    if (!file->readAt(0, header, sizeof header) || std::memcmp(header, Magic, sizeof Magic) != 0) {
        // Its process ended (the file could be held) while it made the file,
        // where the system could not make it unnamed: nothing to merge.
        file->remove();
        return nullptr;
    }
    std::uint64_t capacity = 0;
    std::memcpy(&capacity, header + 8, sizeof capacity);
    // A capacity of zero would make every ring position a division by zero, and the file's size
    // must match its header before it is mapped.
    if (capacity == 0 || capacity > (std::uint64_t(1) << 32) ||
        file->size() != HeaderBytes + capacity || !file->map())
        return nullptr;
    return std::unique_ptr<PendingRecords>(new PendingRecords(path, std::move(file), capacity));
}

void PendingRecords::copyIn(std::uint64_t at, const void* bytes, size_t size) {
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        // For example, with capacity 100, at 195 and size 20: the position is 95, so 5 bytes go at
        // the ring's end and 15 at its start.
        std::uint64_t position = at % capacity_;
        size_t piece = static_cast<size_t>(std::min<std::uint64_t>(size, capacity_ - position));
        std::memcpy(map_ + HeaderBytes + position, from, piece);
        from += piece;
        at += piece;
        size -= piece;
    }
}

void PendingRecords::copyOut(std::uint64_t at, void* bytes, size_t size) const {
    auto* to = static_cast<unsigned char*>(bytes);
    while (size > 0) {
        std::uint64_t position = at % capacity_;
        size_t piece = static_cast<size_t>(std::min<std::uint64_t>(size, capacity_ - position));
        std::memcpy(to, map_ + HeaderBytes + position, piece);
        to += piece;
        at += piece;
        size -= piece;
    }
}

bool PendingRecords::append(std::int64_t userId, std::int64_t time, std::string_view text) {
    const std::uint64_t size = RecordHead + text.size();
    const std::uint64_t at = std::atomic_ref(written_).load(std::memory_order_relaxed);
    // The bytes not yet released plus the new record must fit. With capacity 100, released 40, at
    // 120 and size 30, the total is 110, so the record is refused.
    if (size > capacity_ || at + size - released_.load(std::memory_order_acquire) > capacity_)
        return false;
    // The length prefix is 4 bytes, and read() takes it back the same way.
    const auto size32 = static_cast<std::uint32_t>(size);
    copyIn(at, &size32, 4);
    copyIn(at + 4, &userId, 8);
    copyIn(at + 12, &time, 8);
    copyIn(at + RecordHead, text.data(), text.size());
    // This release store comes after every byte of the record, so a reader that loads written()
    // with acquire never sees a partial record.
    std::atomic_ref(written_).store(at + size, std::memory_order_release);
    return true;
}

std::uint64_t PendingRecords::written() const {
    return std::atomic_ref(written_).load(std::memory_order_acquire);
}

std::uint64_t PendingRecords::read(std::uint64_t from, std::uint64_t to,
                                   std::vector<Entry>& out) const {
    // At least one record head must remain, and a range wider than the ring would span bytes that
    // were already overwritten.
    while (from < to && to - from >= RecordHead && to - from <= capacity_) {
        std::uint32_t size = 0;
        copyOut(from, &size, 4);
        // A size shorter than the head, or one that runs past `to`, is not a record.
        if (size < RecordHead || size > to - from)
            break;
        Entry entry;
        copyOut(from + 4, &entry.userId, 8);
        copyOut(from + 12, &entry.time, 8);
        entry.text.resize(size - RecordHead);
        copyOut(from + RecordHead, entry.text.data(), entry.text.size());
        out.push_back(std::move(entry));
        from += size;
    }
    // The returned offset is where the first unread record starts.
    return from;
}

void PendingRecords::release(std::uint64_t upTo) {
    // This mark is kept only in this process's memory; append() reads it with acquire to decide
    // whether there is room.
    released_.store(upTo, std::memory_order_release);
}

void PendingRecords::remove() {
    file_->remove();
}

} // namespace tarnwick::oracle::sqlite
