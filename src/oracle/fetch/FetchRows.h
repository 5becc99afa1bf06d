#pragma once
// A run of consecutive result rows stored compactly: one byte buffer holding
// every cell as a kind byte, then (for cells with bytes) a length in 7-bit
// groups and the bytes; one start offset per row. Dates keep their date part
// only, since the grid never shows the time. Cells become text only when the
// grid paints them (FetchModel). Both live in mappings of their own
// (MappedBuffer), so letting a result go gives its memory straight back.
// Thread: built on the worker (FetchRowsBuilder), then handed over and read
// on the user-interface thread only; never shared by two threads at once.
#include "MappedBuffer.h"

#include <cstdint>
#include <string_view>

namespace tarnwick::oracle::ui {

// What one stored cell holds.
enum class CellKind : std::uint8_t {
    Null,   // "#null#"
    Text,   // bytes in the session's character set
    Number, // its text form
    Date,   // "YYYY-MM-DD"
    Raw,    // a column of type code 11 or more: "#RAW#", bytes not kept
    Binary, // raw bytes of a value in a column below 11, shown as text
};

struct StoredCell {
    CellKind kind = CellKind::Null;
    std::string_view bytes;
};

class FetchRows {
public:
    FetchRows() = default;
    // rowStarts holds one std::uint32_t a row.
    FetchRows(std::int64_t firstRow, int fieldCount, MappedBuffer bytes, MappedBuffer rowStarts);

    // 0-based index of the first row in the whole result.
    std::int64_t firstRow() const { return firstRow_; }
    std::int64_t rowCount() const {
        return static_cast<std::int64_t>(rowStarts_.size() / sizeof(std::uint32_t));
    }
    std::int64_t endRow() const { return firstRow_ + rowCount(); }
    // Row `row` counted from firstRow(), field `field`.
    StoredCell cell(std::int64_t row, int field) const;
    // Heap bytes held, for the memory figures.
    std::size_t storedBytes() const;

private:
    std::int64_t firstRow_ = 0;
    int fieldCount_ = 0;
    MappedBuffer bytes_;
    MappedBuffer rowStarts_;
};

} // namespace tarnwick::oracle::ui
