#pragma once
// Memory taken from the system in whole pages, outside the allocator's heap:
// a mapping of its own, read-write, its bytes zero at first, that goes back
// to the system the moment it is unmapped, on whichever thread unmaps it,
// without taking the heap's locks. For large buffers that come and go whole.
//
// Contract: sizes are whole pages (pageSize()); a mapping is known by its
// base and its size as last made, grown or trimmed. Every call that makes
// memory gives nullptr (or false) when the system refuses and leaves what
// it was given as it was.
// Linux: mmap/mremap/munmap, large pages as transparent huge pages on
// request (advice: 4 KiB pages where refused). Windows: VirtualAlloc with
// MEM_RESERVE|MEM_COMMIT and VirtualFree; growth copies into a new mapping;
// trimming decommits the pages (the memory goes back, the address range
// stays reserved until the mapping is unmapped); large pages are not asked
// for (they need the lock-memory privilege), so mapLargePages() is a
// mapping of ordinary pages there, aligned to 64 KiB only.
// Thread: any.
#include <cstddef>

namespace tarnwick::platform {

// A large page (a transparent huge page on x86-64 Linux).
inline constexpr std::size_t LargePageBytes = std::size_t{2} << 20;

// The size in which mappings are counted.
std::size_t pageSize();

// A new mapping of `bytes`.
void* mapPages(std::size_t bytes);

// A new mapping of `bytes` (a multiple of LargePageBytes), aligned to
// LargePageBytes and offered large pages where the system has them.
void* mapLargePages(std::size_t bytes);

// Asks for large pages in [at, at + bytes) of a mapping; advice only.
void adviseLargePages(void* at, std::size_t bytes);

// The mapping at `base` of `bytes`, grown to `wanted` with its bytes kept,
// where it is or moved (the new base is returned; the old one is then
// gone). nullptr when refused: the old mapping stays.
void* growPages(void* base, std::size_t bytes, std::size_t wanted);

// Gives back the pages of the mapping from `kept` (whole pages) to
// `bytes`; true when they went back, the mapping's size then being `kept`.
bool trimPages(void* base, std::size_t bytes, std::size_t kept);

// Ends the mapping at `base` of `bytes`.
void unmapPages(void* base, std::size_t bytes);

} // namespace tarnwick::platform
