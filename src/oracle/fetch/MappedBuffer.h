#pragma once
// A growable byte buffer in a memory mapping of its own. Freeing it gives
// its pages straight back to the system, on whichever thread frees it,
// without taking the allocator's locks or trimming a heap; it shrinks by
// giving back the pages past its use. A mapping of 2 MiB or more is offered
// transparent huge pages: it faults in 2 MiB at a time instead of 4 KiB
// (each fault costs about 10 µs on some virtual machines), where the system
// grants them on request (PageMemory.h: Windows decommits the pages past
// its use and has no such pages). For the large buffers of result rows: a
// mapping costs at least a page and a system call.
// Thread: any, one at a time (a plain value; movable, not copyable).
#include <cstddef>

namespace tarnwick::oracle::ui {

class MappedBuffer {
public:
    MappedBuffer() = default;
    ~MappedBuffer();
    MappedBuffer(MappedBuffer&& other) noexcept;
    MappedBuffer& operator=(MappedBuffer&& other) noexcept;
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Bytes mapped: whole pages.
    std::size_t capacity() const { return capacity_; }

    // Maps at least `bytes` in all. Throws std::bad_alloc when the system
    // refuses.
    void reserve(std::size_t bytes);
    // Sets the size, the mapping growing by half again as needed (into a
    // new mapping, the bytes copied). Bytes past the old size are
    // unspecified.
    void resize(std::size_t bytes);
    void clear() { size_ = 0; }
    // Gives back the whole pages past the size (all of them when empty).
    void shrinkToFit();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace tarnwick::oracle::ui
