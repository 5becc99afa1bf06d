#pragma once
// A growable block of raw bytes: unlike std::string it never zero-fills the
// room it hands out, and it grows with realloc, which can move large blocks
// by remapping their pages instead of copying them.
//
// Contract: bytes [0, size()) are the content; room(n) gives writable room
// for at least n bytes after it (valid until the buffer next grows),
// advance(n) makes n of them part of the content. Throws std::bad_alloc when
// memory runs out.
// Thread: one thread at a time (its owner's).
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

namespace tarnwick {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer() { std::free(data_); }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    void reserve(size_t capacity) {
        if (capacity <= capacity_)
            return;
        void* grown = std::realloc(data_, capacity);
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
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
};

} // namespace tarnwick
