#include "MappedBuffer.h"

#include "PageMemory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace tarnwick::oracle::ui {

namespace {

std::size_t wholePages(std::size_t bytes) {
    const std::size_t page = platform::pageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

MappedBuffer::~MappedBuffer() {
    if (data_)
        platform::unmapPages(data_, capacity_);
}

MappedBuffer::MappedBuffer(MappedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

MappedBuffer& MappedBuffer::operator=(MappedBuffer&& other) noexcept {
    if (this != &other) {
        if (data_)
            platform::unmapPages(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void MappedBuffer::reserve(std::size_t bytes) {
    if (bytes <= capacity_)
        return;
    // A new mapping and a copy rather than growPages(), which on Linux
    // (mremap) moves pages behind the back of tools that track memory by
    // its mappings (the thread sanitizer would take the moved bytes for
    // another thread's).
    // A result's buffers are reserved at about their final size, so growth
    // is rare.
    const std::size_t wanted = wholePages(bytes);
    void* mapped = platform::mapPages(wanted);
    if (!mapped)
        throw std::bad_alloc();
    if (wanted >= platform::LargePageBytes)
        platform::adviseLargePages(mapped, wanted);
    if (data_) {
        std::memcpy(mapped, data_, size_);
        platform::unmapPages(data_, capacity_);
    }
    data_ = static_cast<char*>(mapped);
    capacity_ = wanted;
}

void MappedBuffer::resize(std::size_t bytes) {
    if (bytes > capacity_)
        reserve(std::max(bytes, capacity_ + capacity_ / 2));
    size_ = bytes;
}

void MappedBuffer::shrinkToFit() {
    if (!data_)
        return;
    if (size_ == 0) {
        platform::unmapPages(data_, capacity_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    const std::size_t kept = wholePages(size_);
    if (kept < capacity_ && platform::trimPages(data_, capacity_, kept))
        capacity_ = kept;
}

} // namespace tarnwick::oracle::ui
