/*
 * Paints the row numbers of the rows in view and turns mouse input into row resizing or row
 * selection, walking from the grid's top row down through the grid's row heights each time. A left
 * press near a row's bottom line records that row and its top in resizing_ and resizingTop_, and
 * moves then set its height; a press elsewhere selects the row through the grid, and moves extend
 * the selection. Release clears both states. Without a pressed drag, moves only set the cursor.
 */
#include "RowHeader.h"

#include "FetchModel.h"
#include "ResultGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace tarnwick::oracle::ui {

RowHeader::RowHeader(ResultGrid& grid) : QWidget(&grid), grid_(grid) {
    setMouseTracking(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

int RowHeader::rowLineAt(int y) const {
    const int rows = grid_.model().rowCount();
    int top = 0;
    // The walk goes a grip past the widget's bottom, so a line just below the edge still counts.
    // With top row 10 and rows 20 high, y = 38 is within 3 pixels of row 11's line at 40.
    for (int row = grid_.topRow(); row < rows && top <= height() + grip; ++row) {
        int bottom = top + grid_.rowHeight(row);
        if (std::abs(y - bottom) <= grip)
            return row;
        top = bottom;
    }
    return -1;
}

void RowHeader::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const FetchModel& model = grid_.model();
    const int rows = model.rowCount();
    int top = 0;
    for (int row = grid_.topRow(); row < rows && top < height(); ++row) {
        const int rowHeight = grid_.rowHeight(row);
        QRect section(0, top, width(), rowHeight);
        // A row outside the painted rectangle is skipped, but its height is still added so later
        // rows stay in place.
        top += rowHeight;
        if (!section.intersects(event->rect()))
            continue;
        QStyleOptionHeader option;
        option.initFrom(this);
        option.state |= QStyle::State_Raised;
        option.orientation = Qt::Vertical;
        option.rect = section;
        option.section = row;
        option.text = model.headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = row == 0 ? QStyleOptionHeader::Beginning : QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

void RowHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int y = event->position().toPoint().y();
    int line = rowLineAt(y);
    if (line >= 0) {
        resizing_ = line;
        resizingTop_ = grid_.rowTop(line);
        return;
    }
    int row = grid_.rowAt(y);
    if (row < 0)
        return;
    grid_.setFocus(Qt::MouseFocusReason);
    grid_.selectRows(row, event->modifiers() & Qt::ShiftModifier);
    selecting_ = true;
}

void RowHeader::mouseMoveEvent(QMouseEvent* event) {
    const int y = event->position().toPoint().y();
    if (resizing_ >= 0) {
        // The height is measured from the row's top as recorded at the press. With a top of 40 and
        // y = 43, the height is 6, the minimum.
        grid_.setRowHeight(resizing_, std::max(ResultGrid::minimumRowHeight, y - resizingTop_));
        return;
    }
    if (selecting_ && (event->buttons() & Qt::LeftButton)) {
        // y is kept inside the widget, so dragging above or below it extends to the edge row.
        int row = grid_.rowAt(std::clamp(y, 0, height() - 1));
        if (row >= 0)
            grid_.selectRows(row, true);
        return;
    }
    setCursor(rowLineAt(y) >= 0 ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void RowHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    resizing_ = -1;
    selecting_ = false;
}

} // namespace tarnwick::oracle::ui
