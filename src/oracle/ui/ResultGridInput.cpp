// The result grid's selection and input: keys, mouse, the context menu and
// focus (the class and its contract: ResultGrid.h).
#include "FetchModel.h"
#include "ResultGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::oracle::ui {

// --- selection ------------------------------------------------------------

void ResultGrid::selectCells(int top, int left, int bottom, int right) {
    // Assigned whole rather than through selectTo, so the anchor becomes (top, left) even when a
    // selection already exists.
    selection_ = {false, {top, left}, {bottom, right}};
    current_ = {top, left};
    repaintCells();
}

void ResultGrid::selectTo(GridCell anchor, GridCell extent, bool extend) {
    // A new anchor is taken only when not extending or when nothing is selected; otherwise the old
    // anchor stays, so Shift keeps growing the rectangle from where it began.
    if (!extend || selection_.empty)
        selection_.anchor = anchor;
    selection_.extent = extent;
    selection_.empty = false;
}

void ResultGrid::selectRows(int row, bool extend) {
    const int lastColumn = model_.columnCount() - 1;
    // Without columns, or for a row outside the model, nothing changes and nothing repaints.
    if (lastColumn < 0 || row < 0 || row >= model_.rowCount())
        return;
    selectTo({row, 0}, {row, lastColumn}, extend);
    // Extending keeps the old anchor's row but forces its column to 0, so the result spans every
    // column even after a cell range. For example, anchor (5, 3) then Shift on row 9 selects rows
    // 5 to 9, all columns.
    selection_.anchor.column = 0;
    current_ = {row, std::clamp(current_.column, 0, lastColumn)};
    repaintCells();
}

void ResultGrid::selectColumns(int column, bool extend) {
    const int lastRow = model_.rowCount() - 1;
    if (lastRow < 0 || column < 0 || column >= model_.columnCount())
        return;
    selectTo({0, column}, {lastRow, column}, extend);
    selection_.anchor.row = 0;
    // The current cell goes to the top row in view, so it is visible without scrolling.
    current_ = {topRow_, column};
    repaintCells();
}

void ResultGrid::moveCurrent(GridCell cell, bool extend) {
    current_ = cell;
    selectTo(cell, cell, extend);
    scrollToCell(cell);
    repaintCells();
}

GridCell ResultGrid::cellAtClamped(const QPoint& pos) const {
    const int rows = model_.rowCount();
    const int columns = model_.columnCount();
    GridCell cell;
    if (pos.y() < 0) {
        // Above the view, the top row in view stands for the pointer.
        cell.row = topRow_;
    } else {
        cell.row = rowAt(pos.y());
        if (cell.row < 0)
            cell.row = std::min(rows - 1, topRow_ + rowsInView());
        // The row cut by the view's bottom counts while dragging past it.
    }
    // x is brought inside the viewport first; a point still past the last column then yields the
    // last column, and a negative x yields column 0.
    const int x = std::clamp(pos.x(), 0, std::max(0, viewport()->width() - 1));
    cell.column = columnAt(x);
    if (cell.column < 0)
        cell.column = pos.x() < 0 ? 0 : columns - 1;
    // With no rows this gives row 0.
    cell.row = std::clamp(cell.row, 0, std::max(0, rows - 1));
    return cell;
}

QString ResultGrid::selectedText() const {
    if (selection_.empty)
        return {};
    const int top = selection_.top(), bottom = selection_.bottom();
    const int left = selection_.left(), right = selection_.right();
    const QString lineEnd = u"\r\n"_s;
    QString text;
    // A selection covering every row counts as whole columns and gets a first line of field names;
    // every line, the last included, ends in CR LF.
    bool wholeColumns = top == 0 && bottom == model_.rowCount() - 1;
    if (wholeColumns) {
        for (int column = left; column <= right; ++column) {
            if (column > left)
                text += u'\t';
            text += model_.fieldName(column);
        }
        text += lineEnd;
    }
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (column > left)
                text += u'\t';
            text += model_.cellText(row, column);
        }
        text += lineEnd;
    }
    return text;
}

void ResultGrid::copySelection() {
    QString text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// --- input ----------------------------------------------------------------

void ResultGrid::keyPressEvent(QKeyEvent* event) {
    // Copy is tested before the empty-model check below, so Ctrl+C is handled even with no rows.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    const int rows = model_.rowCount();
    const int columns = model_.columnCount();
    if (rows == 0 || columns == 0) {
        // With no cells, every other key goes to the scroll area's own handling.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectCells(0, 0, rows - 1, columns - 1);
        event->accept();
        return;
    }
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    GridCell to = current_;
    int page = rowsInView();
    switch (event->key()) {
    case Qt::Key_Up:
        // With Ctrl, the arrows jump to the first or last row or column.
        to.row = control ? 0 : to.row - 1;
        break;
    case Qt::Key_Down:
        to.row = control ? rows - 1 : to.row + 1;
        break;
    case Qt::Key_Left:
        to.column = control ? 0 : to.column - 1;
        break;
    case Qt::Key_Right:
        to.column = control ? columns - 1 : to.column + 1;
        break;
    case Qt::Key_PageUp:
        to.row -= page;
        // The view moves by the page too, the current row keeping its place.
        verticalScrollBar()->setValue(topRow_ - page);
        break;
    case Qt::Key_PageDown:
        to.row += page;
        verticalScrollBar()->setValue(topRow_ + page);
        break;
    case Qt::Key_Home:
        to = control ? GridCell{0, 0} : GridCell{to.row, 0};
        break;
    case Qt::Key_End:
        to = control ? GridCell{rows - 1, columns - 1} : GridCell{to.row, columns - 1};
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // All moves are clamped into the table before the current cell moves, so Up on row 0 stays on
    // row 0.
    to.row = std::clamp(to.row, 0, rows - 1);
    to.column = std::clamp(to.column, 0, columns - 1);
    moveCurrent(to, extend);
    event->accept();
}

bool ResultGrid::focusNextPrevChild(bool next) {
    const int rows = model_.rowCount();
    const int columns = model_.columnCount();
    if (rows == 0 || columns == 0)
        return QAbstractScrollArea::focusNextPrevChild(next);
    // Cells are numbered row by row in 64 bits, since rows times columns can pass the int range.
    // With 5 columns, Tab from (2, 4) goes from 14 to 15, that is (3, 0).
    const std::int64_t last = std::int64_t{rows} * columns - 1;
    const std::int64_t at = std::int64_t{current_.row} * columns + current_.column;
    const std::int64_t to = std::clamp<std::int64_t>(at + (next ? 1 : -1), 0, last);
    moveCurrent({static_cast<int>(to / columns), static_cast<int>(to % columns)}, false);
    // Clamped at the first and last cells and always true, so Tab never moves focus out of a grid
    // that has cells.
    return true;
}

void ResultGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    const int column = columnAt(pos.x());
    // A press beyond the last row or column is ignored and does not take focus.
    if (row < 0 || column < 0)
        return;
    setFocus(Qt::MouseFocusReason);
    // A right click in the selection keeps it for the context menu.
    if (event->button() == Qt::RightButton && selection_.contains(row, column))
        return;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    current_ = {row, column};
    selectTo(current_, current_, event->modifiers() & Qt::ShiftModifier);
    // Only a left press starts a drag; a right press just moves the current cell for the menu.
    dragging_ = event->button() == Qt::LeftButton;
    repaintCells();
}

void ResultGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    dragPos_ = event->position().toPoint();
    // Inside the view the timer stops and the extent follows the pointer; outside, one scroll step
    // runs at once and the timer repeats it.
    if (viewport()->rect().contains(dragPos_)) {
        autoScroll_.stop();
        GridCell cell = cellAtClamped(dragPos_);
        if (!(cell == selection_.extent)) {
            current_ = selection_.extent = cell;
            repaintCells();
        }
    } else if (!autoScroll_.isActive()) {
        autoScroll();
        autoScroll_.start();
    }
}

void ResultGrid::autoScroll() {
    // Dragging past an edge of the view scrolls it that way.
    if (!dragging_) {
        autoScroll_.stop();
        return;
    }
    const QRect view = viewport()->rect();
    // Each tick scrolls one step per axis, toward whichever edge the pointer is past.
    if (dragPos_.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (dragPos_.y() > view.bottom())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (dragPos_.x() < 0)
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (dragPos_.x() > view.right())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    GridCell cell = cellAtClamped(dragPos_);
    // Below the view the extent is the last row shown whole, not the cut row cellAtClamped gives.
    // With top row 100 and 20 rows in view, that is row 119.
    if (dragPos_.y() > view.bottom())
        cell.row = std::min(model_.rowCount() - 1, topRow_ + rowsInView() - 1);
    current_ = selection_.extent = cell;
    repaintCells();
}

void ResultGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Only the left button ends a drag, matching the press that began it.
        dragging_ = false;
        autoScroll_.stop();
    }
}

void ResultGrid::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(u"ｺﾋﾟｰ"_s);
    // The action stays in the menu when nothing is selected, but is disabled.
    copy->setEnabled(!selection_.empty);
    connect(copy, &QAction::triggered, this, &ResultGrid::copySelection);
    menu.exec(event->globalPos());
}

void ResultGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ResultGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ResultGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        viewport()->update();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Rows take the font height plus 8 pixels, for example 21 for a 13-pixel font; rows the
        // user resized keep their own heights.
        defaultRowHeight_ = fontMetrics().height() + 8;
        updateGeometries();
        repaintCells();
    }
}

} // namespace tarnwick::oracle::ui
