#pragma once
// Converted rows of a result (the current row while it is stepped live):
// every cell's bytes end to end in one buffer, with one end offset and one
// kind per cell, so a row costs no allocation of its own.
// Thread: one thread at a time (the owning result set's).
#include "ByteBuffer.h"
#include "Value.h"

#include <cstdint>
#include <vector>

namespace tarnwick::oracle::sqlite {

class RowStore {
public:
    explicit RowStore(size_t fields = 0) : fields_(fields) {}

    // Appends one cell: `bytes` already holds its bytes at the end.
    ByteBuffer& bytes() { return bytes_; }
    void endCell(ValueKind kind) {
        ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        kinds_.push_back(kind);
    }

    CellView cell(size_t row, size_t field) const {
        size_t k = row * fields_ + field;
        std::uint32_t start = k ? ends_[k - 1] : 0;
        return {kinds_[k], std::string_view(bytes_.data() + start, ends_[k] - start)};
    }

    // Empties the store and keeps its memory for the next rows.
    void clear() {
        bytes_.clear();
        ends_.clear();
        kinds_.clear();
    }

private:
    size_t fields_;
    ByteBuffer bytes_;
    std::vector<std::uint32_t> ends_;
    std::vector<ValueKind> kinds_;
};

} // namespace tarnwick::oracle::sqlite
