#pragma once
// Collects rows read from a result set into the compact form of FetchRows.
// take() hands its buffers over with the pages past their use given back
// (the next ones are reserved at the last batch's size, the bytes at least
// a huge page), so the rows kept by the grid carry less than a page of slack
// a buffer.
// Thread: the worker that owns it.
#include "FetchRows.h"
#include "Value.h"

#include <vector>

namespace tarnwick::oracle::ui {

class FetchRowsBuilder {
public:
    // raw[k]: field k has a type code of 11 or more; its values are not read.
    explicit FetchRowsBuilder(std::vector<bool> raw);

    // Appends one row; cells holds one view per field.
    void addRow(const std::vector<CellView>& cells);
    bool empty() const { return rowStarts_.size() == 0; }
    std::int64_t rows() const {
        return static_cast<std::int64_t>(rowStarts_.size() / sizeof(std::uint32_t));
    }
    // At most what the FetchRows of the next take() will hold
    // (FetchRows::storedBytes()) once `cells` is added as a row.
    std::size_t storedBoundWith(const std::vector<CellView>& cells) const;
    std::size_t byteCount() const { return bytes_.size(); }
    // The rows added since the last take(), as rows firstRow.. of the result.
    FetchRows take();

private:
    std::vector<bool> raw_;
    std::int64_t nextRow_ = 0;
    MappedBuffer bytes_;
    // One std::uint32_t a row.
    MappedBuffer rowStarts_;
};

} // namespace tarnwick::oracle::ui
