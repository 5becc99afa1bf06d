#pragma once
// The result grid's selection: one rectangle of cells between the corner
// where it was started (anchor) and the corner it was extended to (extent),
// or nothing. The current cell, which the keyboard moves, is kept by the
// grid beside it.
// Thread: any (a plain value).
#include <algorithm>

namespace tarnwick::oracle::ui {

struct GridCell {
    int row = 0;
    int column = 0;
    bool operator==(const GridCell&) const = default;
};

struct GridSelection {
    bool empty = true;
    GridCell anchor;
    GridCell extent;

    int top() const { return std::min(anchor.row, extent.row); }
    int bottom() const { return std::max(anchor.row, extent.row); }
    int left() const { return std::min(anchor.column, extent.column); }
    int right() const { return std::max(anchor.column, extent.column); }
    bool contains(int row, int column) const {
        return !empty && row >= top() && row <= bottom() && column >= left() && column <= right();
    }
};

} // namespace tarnwick::oracle::ui
