#include "FetchRowsBuilder.h"

#include "Cp932.h"
#include "DatabaseError.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::oracle::ui {

namespace {

CellKind storedKind(ValueKind kind) {
    switch (kind) {
    case ValueKind::Null:
        return CellKind::Null;
    case ValueKind::Text:
        return CellKind::Text;
    case ValueKind::Number:
        return CellKind::Number;
    case ValueKind::Date:
        return CellKind::Date;
    case ValueKind::Binary:
        return CellKind::Binary;
    }
    return CellKind::Null;
}

// The date part of "YYYY-MM-DD HH:MM:SS".
std::string_view datePart(std::string_view bytes) {
    auto end = bytes.find_first_of(" T");
    return end == std::string_view::npos ? bytes : bytes.substr(0, end);
}

} // namespace

FetchRowsBuilder::FetchRowsBuilder(std::vector<bool> raw) : raw_(std::move(raw)) {}

void FetchRowsBuilder::addRow(const std::vector<CellView>& cells) {
    if (cells.size() != raw_.size())
        throw DatabaseError(cp932::encode(u"結果セットの行の列数が正しくありません。"));
    if (bytes_.size() > 0xffffffffu - 0x10000000u)
        throw DatabaseError(cp932::encode(u"結果の行が大きすぎて読み込めません。"));
    // At most a kind byte and five length bytes per cell, then the bytes.
    std::size_t most = 0;
    for (const CellView& cell : cells)
        most += 6 + cell.bytes.size();
    std::size_t at = bytes_.size();
    const auto start = static_cast<std::uint32_t>(at);
    const std::size_t starts = rowStarts_.size();
    rowStarts_.resize(starts + sizeof start);
    std::memcpy(rowStarts_.data() + starts, &start, sizeof start);
    bytes_.resize(at + most);
    char* out = bytes_.data() + at;
    char* const first = out;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (raw_[k]) {
            *out++ = static_cast<char>(CellKind::Raw);
            continue;
        }
        CellKind kind = storedKind(cells[k].kind);
        *out++ = static_cast<char>(kind);
        if (kind == CellKind::Null)
            continue;
        std::string_view value = kind == CellKind::Date ? datePart(cells[k].bytes) : cells[k].bytes;
        std::size_t length = value.size();
        while (length >= 0x80) {
            *out++ = static_cast<char>((length & 0x7f) | 0x80);
            length >>= 7;
        }
        *out++ = static_cast<char>(length);
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        out += value.size();
    }
    bytes_.resize(at + static_cast<std::size_t>(out - first));
}

std::size_t FetchRowsBuilder::storedBoundWith(const std::vector<CellView>& cells) const {
    std::size_t bytes = bytes_.size();
    for (const CellView& cell : cells)
        bytes += 6 + cell.bytes.size();
    // take() keeps each buffer with less than a page of slack.
    return bytes + 4096 + rowStarts_.size() + sizeof(std::uint32_t) + 4096;
}

FetchRows FetchRowsBuilder::take() {
    const std::size_t used = bytes_.size();
    const std::size_t starts = rowStarts_.size();
    bytes_.shrinkToFit();
    rowStarts_.shrinkToFit();
    FetchRows rows(nextRow_, static_cast<int>(raw_.size()), std::move(bytes_),
                   std::move(rowStarts_));
    nextRow_ += rows.rowCount();
    // The next batch is likely about as large.
    bytes_ = MappedBuffer();
    rowStarts_ = MappedBuffer();
    bytes_.reserve(std::max<std::size_t>(used + used / 16, 2u << 20));
    rowStarts_.reserve(starts + starts / 16);
    return rows;
}

} // namespace tarnwick::oracle::ui
