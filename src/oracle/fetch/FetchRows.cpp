#include "FetchRows.h"

namespace tarnwick::oracle::ui {

FetchRows::FetchRows(std::int64_t firstRow, int fieldCount, MappedBuffer bytes,
                     MappedBuffer rowStarts)
    : firstRow_(firstRow), fieldCount_(fieldCount), bytes_(std::move(bytes)),
      rowStarts_(std::move(rowStarts)) {}

StoredCell FetchRows::cell(std::int64_t row, int field) const {
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount_)
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
    // The mapping starts on a page: the starts are aligned.
    std::size_t at =
        reinterpret_cast<const std::uint32_t*>(rowStarts_.data())[static_cast<std::size_t>(row)];
    for (int k = 0;; ++k) {
        auto kind = static_cast<CellKind>(data[at++]);
        std::size_t length = 0;
        if (kind != CellKind::Null && kind != CellKind::Raw) {
            for (int shift = 0;; shift += 7) {
                unsigned char byte = data[at++];
                length |= static_cast<std::size_t>(byte & 0x7f) << shift;
                if (!(byte & 0x80))
                    break;
            }
        }
        if (k == field)
            return {kind, std::string_view(bytes_.data() + at, length)};
        at += length;
    }
}

std::size_t FetchRows::storedBytes() const {
    return bytes_.capacity() + rowStarts_.capacity();
}

} // namespace tarnwick::oracle::ui
