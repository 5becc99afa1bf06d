#include "ByteBuffer.h"

#include <cstdlib>
#include <new>

namespace tarnwick::convert::cli {

ByteBuffer::~ByteBuffer() {
    std::free(data_);
}

void ByteBuffer::reserve(size_t capacity) {
    if (capacity <= capacity_)
        return;
    void* grown = std::realloc(data_, capacity);
    if (!grown)
        throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
}

char* ByteBuffer::spare(size_t n) {
    if (capacity_ - size_ < n) {
        size_t grown = capacity_ < 4096 ? 4096 : capacity_;
        while (grown - size_ < n)
            grown *= 2;
        reserve(grown);
    }
    return data_ + size_;
}

} // namespace tarnwick::convert::cli
