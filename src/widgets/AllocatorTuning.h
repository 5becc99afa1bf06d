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
// 10 µs a page on some virtual machines: 30 ms for the 8 MB a million-row
// grid header needs). So the heap grows in 64 MiB steps of address space and
// the first step is offered transparent huge pages, which fault in 2 MiB at a
// time where the system grants them on request (elsewhere the request is
// refused and the heap keeps small pages).
// Thread: call once at the start of main(), before other threads start.
namespace tarnwick {

void tuneAllocatorForLargeTexts();

} // namespace tarnwick
