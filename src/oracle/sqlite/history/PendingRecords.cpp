#include "PendingRecords.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::oracle::sqlite {
namespace {

constexpr char Magic[8] = {'T', 'W', 'P', 'E', 'N', 'D', '0', '1'};
constexpr std::uint64_t HeaderBytes = 4096; // magic, capacity, written
constexpr size_t RecordHead = 4 + 8 + 8;    // size, user, time

std::uint64_t* headerWord(unsigned char* map, int k) {
    return reinterpret_cast<std::uint64_t*>(map + 8 * k);
}

} // namespace

PendingRecords::PendingRecords(std::string path, int fd, unsigned char* map, std::uint64_t capacity)
    : path_(std::move(path)), fd_(fd), map_(map), capacity_(capacity),
      written_(*headerWord(map, 2)), released_(0) {}

PendingRecords::~PendingRecords() {
    munmap(map_, HeaderBytes + capacity_);
    ::close(fd_); // and with it the lock
}

std::unique_ptr<PendingRecords> PendingRecords::create(const std::string& path, std::string& error,
                                                       std::uint64_t capacity) {
    // Made without a name where the file system can, and named once locked
    // and written: another process never finds a file half made.
    const std::string dir = path.substr(0, path.rfind('/'));
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto fail = [&](int code) {
        error = path + ": " + std::strerror(code);
        ::close(fd);
        if (!unnamed)
            ::unlink(path.c_str());
        return nullptr;
    };
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno);
    if (int rc = posix_fallocate(fd, 0, static_cast<off_t>(HeaderBytes + capacity)); rc != 0)
        return fail(rc);
    void* map = mmap(nullptr, HeaderBytes + capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return fail(errno);
    auto* bytes = static_cast<unsigned char*>(map);
    std::memcpy(bytes, Magic, sizeof Magic);
    *headerWord(bytes, 1) = capacity;
    *headerWord(bytes, 2) = 0;
    auto records = std::unique_ptr<PendingRecords>(new PendingRecords(path, fd, bytes, capacity));
    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            error = path + ": " + std::strerror(errno);
            return nullptr; // the destructor unmaps and closes
        }
    }
    return records;
}

std::unique_ptr<PendingRecords> PendingRecords::adopt(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Once locked, a file already merged and removed by another adopter has
    // no name left.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_nlink == 0) {
        ::close(fd);
        return nullptr;
    }
    unsigned char header[24];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, Magic, sizeof Magic) != 0) {
        // Its process ended (the lock was free) while it made the file,
        // where the file system could not make it unnamed: nothing to merge.
        ::unlink(path.c_str());
        ::close(fd);
        return nullptr;
    }
    std::uint64_t capacity = 0;
    std::memcpy(&capacity, header + 8, sizeof capacity);
    if (capacity == 0 || capacity > (std::uint64_t(1) << 32) ||
        static_cast<std::uint64_t>(st.st_size) != HeaderBytes + capacity) {
        ::close(fd);
        return nullptr;
    }
    void* map = mmap(nullptr, HeaderBytes + capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PendingRecords>(
        new PendingRecords(path, fd, static_cast<unsigned char*>(map), capacity));
}

void PendingRecords::copyIn(std::uint64_t at, const void* bytes, size_t size) {
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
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
    if (size > capacity_ || at + size - released_.load(std::memory_order_acquire) > capacity_)
        return false;
    const auto size32 = static_cast<std::uint32_t>(size);
    copyIn(at, &size32, 4);
    copyIn(at + 4, &userId, 8);
    copyIn(at + 12, &time, 8);
    copyIn(at + RecordHead, text.data(), text.size());
    std::atomic_ref(written_).store(at + size, std::memory_order_release);
    return true;
}

std::uint64_t PendingRecords::written() const {
    return std::atomic_ref(written_).load(std::memory_order_acquire);
}

std::uint64_t PendingRecords::read(std::uint64_t from, std::uint64_t to,
                                   std::vector<Entry>& out) const {
    while (from < to && to - from >= RecordHead && to - from <= capacity_) {
        std::uint32_t size = 0;
        copyOut(from, &size, 4);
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
    return from;
}

void PendingRecords::release(std::uint64_t upTo) {
    released_.store(upTo, std::memory_order_release);
}

void PendingRecords::remove() {
    ::unlink(path_.c_str());
}

} // namespace tarnwick::oracle::sqlite
