#include "KeptRows.h"

#include "PageMemory.h"

#include "Cp932Utf8.h"
#include "DatabaseError.h"
#include "DescriptorIo.h"
#include "ScratchFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarnwick::oracle::sqlite {
namespace {

constexpr size_t HugePage = 2u << 20;
constexpr size_t ChunkSize = 2 * HugePage;

// `size` bytes (a multiple of HugePage) of heap memory at a HugePage
// boundary; freeChunk() gives them back. (Aligned new rather than
// aligned_alloc, which Windows' C library lacks.)
char* allocateChunk(size_t size) {
    void* p = ::operator new (size, std::align_val_t{HugePage});
    platform::adviseLargePages(p, size); // a hint: without it, plain pages
    return static_cast<char*>(p);
}

size_t chunkSizeFor(size_t bytes) {
    return (bytes + ChunkSize - 1) / ChunkSize * ChunkSize;
}

// `what`: the directory or the operation that failed.
[[noreturn]] void spillFailed(const std::string& what) {
    throw DatabaseError(cp932::toCp932("メモリに収まらない結果の行を一時ファイルに置けません（" +
                                       what + ": " + std::strerror(errno) + "）。"));
}

// An unnamed file only the user can read, gone when closed.
int openSpillFile() {
    std::string dir;
    int fd = platform::openScratchFile("tarnwick-rows-", dir);
    if (fd < 0)
        spillFailed(dir);
    return fd;
}

void writeAll(int fd, const char* p, size_t size, std::uint64_t offset) {
    while (size > 0) {
        ssize_t n = platform::writeAt(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            spillFailed("write");
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

void readAll(int fd, char* p, size_t size, std::uint64_t offset) {
    while (size > 0) {
        ssize_t n = platform::readAt(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            spillFailed("read");
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

} // namespace

void KeptRows::endLongCell(unsigned kind, size_t length) {
    *at_ = static_cast<char>(kind << 5 | 31);
    auto n = static_cast<std::uint32_t>(length);
    std::memcpy(at_ + 1, &n, 4);
    at_ += 5 + length;
}

bool KeptRows::isMidnight() const {
    return std::memcmp(at_ + 1 + 10, " 00:00:00", 9) == 0;
}

void KeptRows::startChunk(char* base, size_t size, size_t partial) {
    chunks_.push_back({base, size, 0, -1});
    rowStart_ = base;
    at_ = base + partial;
    end_ = base + size;
}

void KeptRows::grow(size_t bound) {
    size_t partial = static_cast<size_t>(at_ - rowStart_);
    if (partial + bound > UINT32_MAX)
        throw std::bad_alloc();
    size_t size = chunkSizeFor(partial + bound);
    auto fresh = [&] {
        char* base = allocateChunk(size);
        allocated_ += size;
        if (partial)
            std::memcpy(base, rowStart_, partial);
        return base;
    };
    if (chunks_.empty()) {
        startChunk(fresh(), size, partial);
        return;
    }
    Chunk& last = chunks_.back();
    last.used = static_cast<size_t>(rowStart_ - last.base);
    if (last.used == 0) {
        // No whole row in it: a larger chunk takes its place.
        char* base = fresh();
        freeChunk(last);
        chunks_.pop_back();
        startChunk(base, size, partial);
        return;
    }
    if (allocated_ + size <= memoryLimit_) {
        startChunk(fresh(), size, partial);
        return;
    }
    spill(last);
    if (last.size >= size) {
        // Its memory takes the next rows.
        char* base = last.base;
        size_t lastSize = last.size;
        std::memmove(base, rowStart_, partial);
        last.base = nullptr;
        startChunk(base, lastSize, partial);
        return;
    }
    char* base = fresh();
    freeChunk(last);
    startChunk(base, size, partial);
}

void KeptRows::spill(Chunk& chunk) {
    if (fd_ < 0)
        fd_ = openSpillFile();
    writeAll(fd_, chunk.base, chunk.used, fileEnd_);
    chunk.fileOffset = static_cast<std::int64_t>(fileEnd_);
    fileEnd_ += chunk.used;
}

void KeptRows::freeChunk(Chunk& chunk) {
    if (!chunk.base)
        return;
    ::operator delete (chunk.base, std::align_val_t{HugePage});
    allocated_ -= chunk.size;
    chunk.base = nullptr;
}

void KeptRows::enter(size_t index) {
    Chunk& chunk = chunks_[index];
    size_t used =
        index + 1 < chunks_.size() ? chunk.used : static_cast<size_t>(rowStart_ - chunk.base);
    if (chunk.fileOffset >= 0) {
        if (readBuffer_.size < used) {
            freeChunk(readBuffer_);
            readBuffer_.size = chunkSizeFor(used);
            readBuffer_.base = allocateChunk(readBuffer_.size);
            allocated_ += readBuffer_.size;
        }
        readAll(fd_, readBuffer_.base, used, static_cast<std::uint64_t>(chunk.fileOffset));
        readAt_ = readBuffer_.base;
    } else {
        readAt_ = chunk.base;
    }
    readEnd_ = readAt_ + used;
    readRowEnd_ = nullptr;
}

void KeptRows::readRow(std::vector<CellView>& cells) {
    if (readChunk_ >= chunks_.size())
        throw DatabaseError(cp932::toCp932("読み込む行が残っていません。"));
    if (!readAt_)
        enter(readChunk_);
    cells.resize(fields_);
    if (dates_.capacity() < fields_ * 19)
        dates_.reserve(fields_ * 19);
    dates_.clear();
    const char* p = readAt_;
    for (size_t k = 0; k < fields_; ++k) {
        auto header = static_cast<unsigned char>(*p++);
        unsigned kind = header >> 5;
        size_t length = header & 31;
        if (length == 31) {
            std::uint32_t n;
            std::memcpy(&n, p, 4);
            length = n;
            p += 4;
        }
        if (kind == MidnightDate) {
            // Within the capacity reserved above: the views stay put.
            size_t at = dates_.size();
            dates_.append(p, 10).append(" 00:00:00");
            cells[k] = {ValueKind::Date, std::string_view(dates_.data() + at, 19)};
        } else {
            cells[k] = {static_cast<ValueKind>(kind), std::string_view(p, length)};
        }
        p += length;
    }
    readRowEnd_ = p;
}

const char* KeptRows::skipRow(const char* p) const {
    for (size_t k = 0; k < fields_; ++k) {
        size_t length = static_cast<unsigned char>(*p++) & 31;
        if (length == 31) {
            std::uint32_t n;
            std::memcpy(&n, p, 4);
            length = n;
            p += 4;
        }
        p += length;
    }
    return p;
}

void KeptRows::next() {
    if (readChunk_ >= chunks_.size())
        return;
    if (!readAt_)
        enter(readChunk_);
    // The row read last ends where its reading stopped; next() without a
    // readRow() before it walks the row's cells.
    readAt_ = readRowEnd_ ? readRowEnd_ : skipRow(readAt_);
    readRowEnd_ = nullptr;
    if (readAt_ < readEnd_)
        return;
    Chunk& passed = chunks_[readChunk_];
    if (passed.fileOffset >= 0) {
        // Its disk space (and page cache) back at once; a file system that
        // cannot punch holes frees it with the file.
        platform::discardRange(fd_, static_cast<std::uint64_t>(passed.fileOffset), passed.used);
    }
    freeChunk(passed);
    ++readChunk_;
    readAt_ = readEnd_ = nullptr;
    if (readChunk_ < chunks_.size())
        enter(readChunk_);
}

void KeptRows::release() {
    for (Chunk& chunk : chunks_)
        freeChunk(chunk);
    freeChunk(readBuffer_);
    readBuffer_ = {nullptr, 0, 0, -1};
    std::vector<Chunk>().swap(chunks_);
    if (fd_ >= 0)
        platform::closeDescriptor(fd_);
    fd_ = -1;
    fileEnd_ = 0;
    allocated_ = 0;
    rows_ = 0;
    at_ = end_ = rowStart_ = nullptr;
    readChunk_ = 0;
    readAt_ = readEnd_ = readRowEnd_ = nullptr;
}

} // namespace tarnwick::oracle::sqlite
