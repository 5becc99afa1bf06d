#pragma once
// Collects rows read from a result set into the compact form of FetchRows.
// take() hands its byte buffer over when it has little slack (the next one
// is reserved at the last batch's size) and copies it to its size otherwise,
// so the rows kept by the grid carry at most about an eighth of slack.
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
    bool empty() const { return rowStarts_.empty(); }
    std::int64_t rows() const { return static_cast<std::int64_t>(rowStarts_.size()); }
    // At most what the FetchRows of the next take() will hold
    // (FetchRows::storedBytes()) once `cells` is added as a row.
    std::size_t storedBoundWith(const std::vector<CellView>& cells) const;
    std::size_t byteCount() const { return bytes_.size(); }
    // The rows added since the last take(), as rows firstRow.. of the result.
    FetchRows take();

private:
    std::vector<bool> raw_;
    std::int64_t nextRow_ = 0;
    std::string bytes_;
    std::vector<std::uint32_t> rowStarts_;
};

} // namespace tarnwick::oracle::ui
