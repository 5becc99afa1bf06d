#pragma once
// The result grid: the cells of a FetchModel below a header row of field
// names (a QHeaderView: columns resized by dragging its lines, a click
// selects whole columns) and beside a fixed column of row numbers
// (RowHeader), with the model's progress text in the top-left corner (the
// fixed column widens when the text needs it).
//
// The grid keeps nothing per row, so a row count of ten million costs it no
// more than one of ten and the count joins it whole as rows arrive: every
// row is as high as the default but the few the user has resized (kept
// apart), and the view scrolls a row at a time, its vertical scroll bar
// counting rows.
//
// Cells cannot be edited. One rectangular range can be selected: by mouse
// (click, Shift+click, drag), by keyboard (Shift with the arrows, PageUp,
// PageDown, Home, End; Ctrl+A all), by the headers (whole columns or rows).
// Tab and Shift+Tab move from cell to cell.
// The view follows the scroll-bar thumb while it is dragged. Ctrl+C and the
// context menu "ｺﾋﾟｰ" copy the selected range as tab-separated lines ending
// in CR LF, headed by the field names when whole columns are selected.
// Cells paint through CellDelegate, so a long value costs no more than a
// short one.
// Columns start at the default width; once per result, when its first rows
// arrive (or when a result without rows has ended), each column is sized to
// fit its header and the rows in view, within 400 pixels. A cell whose text
// is still cut shows the whole value as its tooltip. A double click on a
// column's line fits that column to its header and the rows in view.
// Thread: user-interface thread.
#include "GridSelection.h"

#include <QAbstractScrollArea>
#include <QTimer>
#include <map>

class QHeaderView;
class QLabel;
class QStyleOptionViewItem;

namespace tarnwick::oracle::ui {

class CellDelegate;
class FetchModel;
class RowHeader;

class ResultGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int defaultColumnWidth = 80;
    // Bounds of a column sized to its contents.
    static constexpr int minimumFittedWidth = 24;
    static constexpr int maximumFittedWidth = 400;
    static constexpr int minimumRowHeight = 6;

    explicit ResultGrid(FetchModel& model, QWidget* parent = nullptr);

    FetchModel& model() const { return model_; }
    QHeaderView* horizontalHeader() const { return header_; }
    RowHeader* rowHeader() const { return rowHeader_; }
    QString cornerText() const;

    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    int rowHeight(int row) const;
    void setRowHeight(int row, int height);
    // The first row in view.
    int topRow() const { return topRow_; }
    // The row at viewport height `y`, or -1 (above the view, below the
    // last row).
    int rowAt(int y) const;
    // The column at viewport position `x`, or -1.
    int columnAt(int x) const;
    // Viewport y of the top line of `row`; rows far from the view are
    // placed just beyond it (above or below).
    int rowTop(int row) const;
    // The cell's rectangle in the viewport (less its grid lines).
    QRect cellRect(int row, int column) const;

    GridSelection selection() const { return selection_; }
    GridCell currentCell() const { return current_; }
    // Selects the rectangle from (top, left) to (bottom, right) and makes
    // its first cell current.
    void selectCells(int top, int left, int bottom, int right);
    // Selects `row` whole, or extends the selection to it.
    void selectRows(int row, bool extend);
    // Selects `column` whole, or extends the selection to it.
    void selectColumns(int column, bool extend);
    // Scrolls the least that shows `cell` whole (as far as it fits).
    void scrollToCell(GridCell cell);

    // The selected range as it would be copied; empty without a selection.
    QString selectedText() const;
    void copySelection();
    // Sizes the columns to their contents, once per result.
    void fitColumnsOnce();
    // The tooltip of the cell at `pos` (viewport coordinates): its whole
    // text when the column is too narrow for it (the model's wrapping
    // tooltip for a value too long to paint whole), else empty.
    QString toolTipAt(const QPoint& pos) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Tab and Shift+Tab move the current cell along the row, wrapping to
    // the next or previous row.
    bool focusNextPrevChild(bool next) override;

private:
    void updateGeometries();
    void updateScrollBars();
    void resetView();
    void rowsArrived(int first);
    void rowsLeft();
    // The rows from the top row on that fit in the view whole (at least
    // one), and the top row that shows the last row at the view's bottom.
    int rowsInView() const;
    int lastTopRow() const;
    // The cell under `pos`, brought inside the table.
    GridCell cellAtClamped(const QPoint& pos) const;
    // Selects from `anchor` to `extent`, or, extending a selection, from
    // its own anchor to `extent`. Neither repaints nor moves the current cell.
    void selectTo(GridCell anchor, GridCell extent, bool extend);
    // Makes `cell` current; selects it alone, or extends the selection.
    void moveCurrent(GridCell cell, bool extend);
    void autoScroll();
    QStyleOptionViewItem cellOption() const;
    // The width the column's cells in view need, measured no further than
    // `limit` pixels.
    int sizeHintForColumn(int column, int limit) const;
    void showProgress(const QString& text);
    void fitCornerText(const QString& text);
    void repaintCells();

    FetchModel& model_;
    CellDelegate* delegate_ = nullptr;
    QHeaderView* header_ = nullptr;
    RowHeader* rowHeader_ = nullptr;
    QLabel* corner_ = nullptr;
    int topRow_ = 0;
    int defaultRowHeight_ = 0;
    // Heights the user has dragged rows to; any other row has the default.
    std::map<int, int> rowHeights_;
    GridSelection selection_;
    GridCell current_;
    bool columnsFitted_ = false;
    bool laying_ = false;
    bool dragging_ = false;
    QPoint dragPos_;
    QTimer autoScroll_;
};

} // namespace tarnwick::oracle::ui
