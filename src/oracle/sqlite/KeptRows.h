#pragma once
// Rows of a result kept after they were counted, read once from the first
// to the last.
//
// Rows lie end to end in chunks of heap memory, aligned for transparent huge
// pages (which makes faulting them in cheap); freed chunks go back to the
// system under the program's memory policy (AllocatorTuning.h). A row never
// spans two chunks.
// Each cell is one header byte, kind << 5 | length for a length below 31, or
// kind << 5 | 31 followed by a 4-byte length, then its bytes. A date at
// midnight keeps its date part only. The reader frees every chunk it has
// passed, so the memory kept shrinks while the rows are read.
//
// At most `memoryLimit` bytes of chunks stay in memory: once they are full,
// every further chunk is written to a spill file as soon as it is full and
// read back (into one reused chunk) when the reader reaches it. The spill
// file is a scratch file (ScratchFile.h: private, gone with its descriptor
// or the process) and goes with release(). Writing it fails with
// DatabaseError (a full disk, no usable directory); the rows written so far
// stay readable.
// Thread: one thread at a time (the owning result set's).
#include "Value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::oracle::sqlite {

class KeptRows {
public:
    explicit KeptRows(size_t fields = 0, size_t memoryLimit = SIZE_MAX)
        : fields_(fields), memoryLimit_(memoryLimit) {}
    ~KeptRows() { release(); }
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;

    // Writing. A cell's bytes are written to room(bound) (bound: at most
    // the bytes it will take), then endCell() takes `length` of them.
    char* room(size_t bound) {
        if (static_cast<size_t>(end_ - at_) < bound + 5)
            grow(bound + 5);
        shortHeader_ = bound < 31;
        return at_ + (shortHeader_ ? 1 : 5);
    }
    void endCell(ValueKind kind, size_t length) {
        if (shortHeader_ && kind == ValueKind::Date && length == 19 && isMidnight())
            endShortCell(MidnightDate, 10);
        else if (shortHeader_)
            endShortCell(static_cast<unsigned>(kind), length);
        else
            endLongCell(static_cast<unsigned>(kind), length);
    }
    void endRow() {
        rowStart_ = at_;
        ++rows_;
    }

    size_t rows() const { return rows_; }

    // Reading, from the first row on. The views stay valid until next().
    void readRow(std::vector<CellView>& cells);
    // Passes the current row, freeing the chunk it ends when no row is left
    // there.
    void next();

    // Frees every chunk and the spill file.
    void release();

private:
    struct Chunk {
        char* base;              // null once freed
        size_t size;             // of its memory
        size_t used;             // bytes of whole rows, once the chunk is full
        std::int64_t fileOffset; // where its rows lie in the spill file, or -1
    };
    // The header kind of a date kept without its time part.
    static constexpr unsigned MidnightDate = 5;

    void endShortCell(unsigned kind, size_t length) {
        *at_ = static_cast<char>(kind << 5 | length);
        at_ += 1 + length;
    }
    void endLongCell(unsigned kind, size_t length);
    bool isMidnight() const;
    void grow(size_t bound);
    void startChunk(char* base, size_t size, size_t partial);
    void spill(Chunk& chunk);
    void freeChunk(Chunk& chunk);
    // Makes chunk `index` readable (reading it back from the spill file)
    // and points the reader at its first row.
    void enter(size_t index);
    const char* skipRow(const char* p) const;

    size_t fields_;
    size_t memoryLimit_;
    std::vector<Chunk> chunks_;
    size_t allocated_ = 0;
    size_t rows_ = 0;
    // Writing: the free room of the last chunk, the row being written.
    char* at_ = nullptr;
    char* end_ = nullptr;
    char* rowStart_ = nullptr;
    bool shortHeader_ = true;
    // The spill file and the end of what it holds.
    int fd_ = -1;
    std::uint64_t fileEnd_ = 0;
    // Reading: the chunk, the current row's start and the end of the
    // chunk's rows; spilled chunks are read back into readBuffer_.
    size_t readChunk_ = 0;
    const char* readAt_ = nullptr;
    const char* readEnd_ = nullptr;
    const char* readRowEnd_ = nullptr; // the end of the current row, once readRow() found it
    Chunk readBuffer_{nullptr, 0, 0, -1};
    // Dates at midnight with their time part again, for the current row.
    std::string dates_;
};

} // namespace tarnwick::oracle::sqlite
