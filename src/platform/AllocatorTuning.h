#pragma once
// Whole-text commands build several buffers the size of the text (bytes,
// UTF-16, the result). With glibc's defaults each buffer over 128 KiB is a
// fresh mapping that is returned at free, so every command pays page faults
// on all of its memory again, which costs more than the conversions
// themselves. Keeping such buffers in the heap for reuse removes that cost;
// the price is that the memory of the largest command stays with the process
// (freed blocks are reused; the heap's top is given back past 128 MiB).
//
// The first use of fresh heap memory still faults it in page by page (about
// 10 µs a page on some virtual machines: 30 ms for 8 MB). So the heap grows
// in 64 MiB steps of address space and the first step is offered transparent huge pages, which
// fault in 2 MiB at a time where the system grants them on request (elsewhere the request is
// refused and the heap keeps small pages).
//
// The program's memory policy, here and nowhere else: every block lives in
// the heap, the large ones included, and stays with the process for reuse
// (the heap's top is given back past 128 MiB). The one exception is the
// rows a result keeps, which can reach gigabytes and are let go of all at
// once: they live in mappings of their own (MappedBuffer) that go back to
// the system as soon as the rows go, on the thread that lets them go,
// without taking the heap's locks; a trim of the whole heap
// (returnFreeMemory()) holds those locks for tens of milliseconds and would
// stop every other thread's allocations meanwhile.
//
// Windows: the C runtime's heap (a Windows heap with its low-fragmentation
// front end) has no such settings: blocks past about 512 KiB
// are always mappings of their own, given back at free, so
// tuneAllocatorForLargeTexts() does nothing there and large commands pay
// their page faults; returnFreeMemory() is _heapmin(), which decommits the
// heap's free pages (HeapCompact).
// Thread: tuneAllocatorForLargeTexts() once at the start of main(), before
// other threads start; returnFreeMemory() on any thread (measurements).
namespace tarnwick {

void tuneAllocatorForLargeTexts();

// Gives every free page of the heap (of every thread's arena) back to the
// system.
void returnFreeMemory();

} // namespace tarnwick
