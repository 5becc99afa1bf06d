#pragma once
// A growable block of raw bytes for reading whole inputs: unlike
// std::string it never zero-fills what a read is about to overwrite, and it
// grows with realloc, which can move large blocks without copying them.
//
// Contract: bytes [0, size()) are valid; spare() gives writable room for at
// least `n` more bytes, commit() makes `n` of them part of the content.
// Throws std::bad_alloc when memory runs out.
// Thread: a plain value type; not shared.
#include <cstddef>
#include <string_view>

namespace tarnwick::convert::cli {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    void reserve(size_t capacity);
    // Room for at least `n` bytes after the content.
    char* spare(size_t n);
    void commit(size_t n) { size_ += n; }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_, size_}; }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace tarnwick::convert::cli
