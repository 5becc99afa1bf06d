#pragma once
// A growable block of raw bytes: unlike std::string it never zero-fills the
// room it hands out, and it grows with realloc, which can move large blocks
// by remapping their pages instead of copying them.
//
// Contract: bytes [0, size()) are the content; room(n) gives writable room
// for at least n bytes after it (valid until the buffer next grows),
// advance(n) makes n of them part of the content. Throws std::bad_alloc when
// memory runs out. reserveLargePages(), on an empty buffer, maps its memory
// in whole 2 MiB pages where the system gives them (Linux transparent huge
// pages; PageMemory.h): the first touch of a fresh 4 KiB page costs a trap,
// and on a virtual machine a fault on the host too (about 20 µs each on the
// development VM), where a large page costs one; on a buffer that holds
// memory already it is reserve(). Such a buffer is a mapping of its own and
// grows as one (by remapping on Linux). A buffer made over borrowed memory
// (a window of a larger block, which its owner keeps for the buffer's
// lifetime) works in it until it must grow, and then moves its bytes to
// memory of its own.
// Thread: one thread at a time (its owner's).
#include "PageMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace tarnwick {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(char* borrowed, size_t capacity)
        : data_(borrowed), capacity_(capacity), borrowed_(true) {}
    ~ByteBuffer() {
        if (borrowed_)
            return;
        if (mapped_) {
            platform::unmapPages(data_, capacity_);
            return;
        }
        std::free(data_);
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    void reserve(size_t capacity) {
        if (capacity <= capacity_)
            return;
        if (borrowed_) {
            char* own = static_cast<char*>(std::malloc(capacity));
            if (!own)
                throw std::bad_alloc();
            std::memcpy(own, data_, size_);
            data_ = own;
            capacity_ = capacity;
            borrowed_ = false;
            return;
        }
        if (mapped_) {
            void* grown = platform::growPages(data_, capacity_, capacity);
            if (!grown)
                throw std::bad_alloc();
            data_ = static_cast<char*>(grown);
            capacity_ = capacity;
            return;
        }
        void* grown = std::realloc(data_, capacity);
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }
    void reserveLargePages(size_t capacity) {
        constexpr size_t Large = platform::LargePageBytes;
        if (data_ || capacity == 0 || capacity > SIZE_MAX - 2 * Large) {
            reserve(capacity);
            return;
        }
        const size_t size = (capacity + Large - 1) / Large * Large;
        void* mapped = platform::mapLargePages(size);
        if (!mapped)
            throw std::bad_alloc();
        data_ = static_cast<char*>(mapped);
        capacity_ = size;
        mapped_ = true;
    }
    char* room(size_t n) {
        if (capacity_ - size_ < n) {
            size_t wanted = capacity_ < 4096 ? 4096 : capacity_;
            while (wanted - size_ < n)
                wanted *= 2;
            reserve(wanted);
        }
        return data_ + size_;
    }
    void advance(size_t n) { size_ += n; }

    const char* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_, size_}; }
    // Empties the buffer, keeping its memory.
    void clear() { size_ = 0; }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    bool mapped_ = false;   // by reserveLargePages(), not malloc
    bool borrowed_ = false; // the caller's, not freed here
};

} // namespace tarnwick
