#include "ResultGrid.h"

#include "CellDelegate.h"
#include "FetchModel.h"
#include "RowHeader.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::oracle::ui {

namespace {
// The grid lines take a pixel off the right and bottom of every cell.
constexpr int gridLine = 1;
constexpr int autoScrollMs = 50;
constexpr int autoScrollPixels = 20;
// The widest a double click on a column's line makes the column.
constexpr int maximumFitOnRequest = 4000;
} // namespace

ResultGrid::ResultGrid(FetchModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setBackgroundRole(QPalette::Base);
    delegate_ = new CellDelegate(this);

    header_ = new QHeaderView(Qt::Horizontal, this);
    header_->setModel(&model_);
    header_->setDefaultSectionSize(defaultColumnWidth);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setSectionsClickable(true);
    header_->setHighlightSections(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setFocusPolicy(Qt::NoFocus);
    connect(header_, &QHeaderView::sectionPressed, this, [this](int column) {
        setFocus(Qt::MouseFocusReason);
        selectColumns(column, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    connect(header_, &QHeaderView::sectionEntered, this, [this](int column) {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            selectColumns(column, true);
    });
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        updateScrollBars();
        repaintCells();
    });
    connect(header_, &QHeaderView::sectionCountChanged, this, &ResultGrid::updateGeometries);
    // A double click on a column's line fits the column to its header and
    // the rows in view.
    connect(header_, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        setColumnWidth(
            column, std::max({header_->sectionSizeHint(column),
                              sizeHintForColumn(column, maximumFitOnRequest), minimumFittedWidth}));
    });

    rowHeader_ = new RowHeader(*this);
    // Rows as high as the text needs, not the style's roomier default.
    defaultRowHeight_ = fontMetrics().height() + 8;
    // The fixed column is as wide as any other column.
    rowHeader_->setMinimumWidth(defaultColumnWidth);

    corner_ = new QLabel(this);
    corner_->setObjectName(u"ProgressCell"_s);
    corner_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    corner_->setContentsMargins(2, 0, 2, 0);
    corner_->setAutoFillBackground(true);
    corner_->setBackgroundRole(QPalette::Button);
    corner_->setFrameShape(QFrame::Panel);
    corner_->setFrameShadow(QFrame::Raised);
    corner_->setText(model_.progress());
    connect(&model_, &FetchModel::progressChanged, this, &ResultGrid::showProgress);

    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(autoScrollPixels);

    connect(&model_, &QAbstractItemModel::modelReset, this, &ResultGrid::resetView);
    // Rows have arrived: the columns take their widths from the first ones.
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (model_.deliveredRows() > 0)
                    fitColumnsOnce();
                if (bottomRight.row() >= topRow_ && topLeft.row() < topRow_ + rowsInView() + 1)
                    repaintCells();
            });
    connect(&model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { rowsArrived(first); });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &ResultGrid::rowsLeft);
    connect(&model_, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation) {
                if (orientation == Qt::Vertical)
                    rowHeader_->update();
            });

    autoScroll_.setInterval(autoScrollMs);
    connect(&autoScroll_, &QTimer::timeout, this, &ResultGrid::autoScroll);
    updateGeometries();
}

// --- geometry -------------------------------------------------------------

int ResultGrid::columnWidth(int column) const {
    return header_->sectionSize(column);
}

void ResultGrid::setColumnWidth(int column, int width) {
    header_->resizeSection(column, width);
}

int ResultGrid::rowHeight(int row) const {
    auto it = rowHeights_.find(row);
    return it == rowHeights_.end() ? defaultRowHeight_ : it->second;
}

void ResultGrid::setRowHeight(int row, int height) {
    if (row < 0 || row >= model_.rowCount())
        return;
    height = std::max(height, minimumRowHeight);
    if (height == defaultRowHeight_)
        rowHeights_.erase(row);
    else
        rowHeights_[row] = height;
    updateScrollBars();
    repaintCells();
}

int ResultGrid::rowAt(int y) const {
    if (y < 0)
        return -1;
    const int rows = model_.rowCount();
    int top = 0;
    for (int row = topRow_; row < rows; ++row) {
        top += rowHeight(row);
        if (y < top)
            return row;
    }
    return -1;
}

int ResultGrid::columnAt(int x) const {
    return header_->logicalIndexAt(x);
}

int ResultGrid::rowTop(int row) const {
    const int limit = viewport()->height() + 1;
    int y = 0;
    for (int r = topRow_; r < row; ++r)
        if ((y += rowHeight(r)) > limit)
            return limit;
    for (int r = topRow_ - 1; r >= row; --r)
        if ((y -= rowHeight(r)) < -limit)
            return -limit;
    return y;
}

QRect ResultGrid::cellRect(int row, int column) const {
    return QRect(header_->sectionViewportPosition(column), rowTop(row),
                 columnWidth(column) - gridLine, rowHeight(row) - gridLine);
}

int ResultGrid::rowsInView() const {
    const int rows = model_.rowCount();
    const int height = viewport()->height();
    int bottom = 0, count = 0;
    for (int row = topRow_; row < rows; ++row) {
        bottom += rowHeight(row);
        if (bottom > height)
            break;
        ++count;
    }
    return std::max(count, 1);
}

int ResultGrid::lastTopRow() const {
    const int rows = model_.rowCount();
    const int height = viewport()->height();
    int used = 0;
    for (int row = rows - 1; row >= 0; --row) {
        used += rowHeight(row);
        if (used > height)
            return std::min(row + 1, rows - 1);
    }
    return 0;
}

void ResultGrid::updateScrollBars() {
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, lastTopRow());
    vertical->setPageStep(rowsInView());
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setRange(0, std::max(0, header_->length() - width));
    horizontal->setPageStep(width);
}

void ResultGrid::updateGeometries() {
    if (laying_)
        return;
    laying_ = true;
    const int headerHeight = header_->sizeHint().height();
    const int rowDigits =
        rowHeader_->fontMetrics().horizontalAdvance(QString::number(model_.rowCount())) +
        2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rowHeader_) + 4;
    const int rowHeaderWidth = std::max(rowHeader_->minimumWidth(), rowDigits);
    setViewportMargins(rowHeaderWidth, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    rowHeader_->setGeometry(area.left() - rowHeaderWidth, area.top(), rowHeaderWidth,
                            area.height());
    corner_->setGeometry(area.left() - rowHeaderWidth, area.top() - headerHeight, rowHeaderWidth,
                         headerHeight);
    corner_->raise();
    updateScrollBars();
    laying_ = false;
}

void ResultGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGeometries();
}

void ResultGrid::scrollContentsBy(int, int) {
    topRow_ = verticalScrollBar()->value();
    header_->setOffset(horizontalScrollBar()->value());
    repaintCells();
}

void ResultGrid::repaintCells() {
    viewport()->update();
    rowHeader_->update();
}

void ResultGrid::scrollToCell(GridCell cell) {
    if (cell.row < topRow_) {
        verticalScrollBar()->setValue(cell.row);
    } else {
        // The top row that puts `cell.row` at the bottom of the view.
        const int height = viewport()->height();
        int used = rowHeight(cell.row);
        int top = cell.row;
        while (top > topRow_ && used + rowHeight(top - 1) <= height)
            used += rowHeight(--top);
        if (top > topRow_)
            verticalScrollBar()->setValue(top);
    }
    const int left = header_->sectionPosition(cell.column);
    const int right = left + columnWidth(cell.column);
    QScrollBar* horizontal = horizontalScrollBar();
    if (left < horizontal->value())
        horizontal->setValue(left);
    else if (right > horizontal->value() + viewport()->width())
        horizontal->setValue(std::min(left, right - viewport()->width()));
}

// --- model ----------------------------------------------------------------

void ResultGrid::resetView() {
    // A new result starts from the default widths and heights at its first
    // row and column, with nothing selected.
    rowHeights_.clear();
    rowHeader_->setMinimumWidth(defaultColumnWidth);
    columnsFitted_ = false;
    selection_ = {};
    current_ = {};
    topRow_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    header_->setOffset(0);
    updateGeometries();
    repaintCells();
}

void ResultGrid::rowsArrived(int first) {
    fitCornerText(u"%1 / %1"_s.arg(model_.rowCount()));
    updateGeometries();
    // Rows below the view change nothing in it but the scroll bar.
    if (rowTop(first) < viewport()->height())
        repaintCells();
}

void ResultGrid::rowsLeft() {
    const int last = std::max(0, model_.rowCount() - 1);
    auto clampRow = [last](GridCell& cell) { cell.row = std::min(cell.row, last); };
    clampRow(current_);
    clampRow(selection_.anchor);
    clampRow(selection_.extent);
    for (auto it = rowHeights_.lower_bound(last + 1); it != rowHeights_.end();)
        it = rowHeights_.erase(it);
    topRow_ = std::min(topRow_, lastTopRow());
    updateGeometries();
    verticalScrollBar()->setValue(topRow_);
    repaintCells();
}

void ResultGrid::showProgress(const QString& text) {
    corner_->setText(text);
    fitCornerText(text);
}

void ResultGrid::fitCornerText(const QString& text) {
    // "1000000 / 1000000" is wider than a default column: the fixed column
    // grows so the whole text shows.
    QMargins margins = corner_->contentsMargins();
    int needed = corner_->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() +
                 2 * corner_->frameWidth() + 2;
    if (needed > rowHeader_->minimumWidth()) {
        rowHeader_->setMinimumWidth(needed);
        updateGeometries();
    }
}

QString ResultGrid::cornerText() const {
    return corner_->text();
}

// --- painting -------------------------------------------------------------

QStyleOptionViewItem ResultGrid::cellOption() const {
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.state &= ~QStyle::State_MouseOver;
    option.state &= ~QStyle::State_HasFocus;
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationAlignment = Qt::AlignCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.textElideMode = Qt::ElideRight;
    option.showDecorationSelected =
        style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this);
    option.widget = this;
    option.locale = locale();
    option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (!isActiveWindow())
        option.state &= ~QStyle::State_Active;
    return option;
}

void ResultGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int rows = model_.rowCount();
    const int columns = model_.columnCount();
    const int height = viewport()->height();
    if (columns == 0)
        return;
    int firstColumn = std::max(0, header_->logicalIndexAt(area.left()));
    int lastColumn = header_->logicalIndexAt(area.right());
    if (lastColumn < 0)
        lastColumn = columns - 1;
    const QStyleOptionViewItem base = cellOption();
    const bool focused = hasFocus();
    const QColor lineColor = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &base, this)));
    const int right = header_->sectionViewportPosition(columns - 1) + columnWidth(columns - 1);

    int top = 0;
    for (int row = topRow_; row < rows && top < height; ++row) {
        const int rowHeight = this->rowHeight(row);
        if (top + rowHeight > area.top() && top <= area.bottom()) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                QStyleOptionViewItem option = base;
                option.rect = QRect(header_->sectionViewportPosition(column), top,
                                    columnWidth(column) - gridLine, rowHeight - gridLine);
                if (selection_.contains(row, column))
                    option.state |= QStyle::State_Selected;
                if (focused && current_ == GridCell{row, column})
                    option.state |= QStyle::State_HasFocus;
                delegate_->paint(&painter, option, model_.index(row, column));
            }
        }
        top += rowHeight;
        painter.setPen(lineColor);
        painter.drawLine(0, top - 1, right - 1, top - 1);
    }
    painter.setPen(lineColor);
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const int x = header_->sectionViewportPosition(column) + columnWidth(column) - 1;
        painter.drawLine(x, 0, x, std::min(top, height) - 1);
    }
}

bool ResultGrid::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QString text = toolTipAt(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        int row = rowAt(help->pos().y());
        QToolTip::showText(help->globalPos(), text, viewport(),
                           cellRect(row, columnAt(help->pos().x())));
    }
    return true;
}

int ResultGrid::sizeHintForColumn(int column, int limit) const {
    // The rows that have arrived of those in view, never more than a
    // screenful.
    const int rows =
        static_cast<int>(std::min<std::int64_t>(model_.rowCount(), model_.deliveredRows()));
    const QStyleOptionViewItem option = cellOption();
    int width = 0, top = 0;
    for (int row = topRow_; row < rows && top < viewport()->height(); ++row) {
        width = std::max(width, delegate_->widthHint(option, model_.index(row, column), limit));
        top += rowHeight(row);
    }
    return width + gridLine;
}

void ResultGrid::fitColumnsOnce() {
    if (columnsFitted_)
        return;
    columnsFitted_ = true;
    for (int column = 0; column < model_.columnCount(); ++column) {
        int width = std::max(header_->sectionSizeHint(column),
                             sizeHintForColumn(column, maximumFittedWidth));
        setColumnWidth(column, std::clamp(width, minimumFittedWidth, maximumFittedWidth));
    }
}

QString ResultGrid::toolTipAt(const QPoint& pos) const {
    const int row = rowAt(pos.y());
    const int column = columnAt(pos.x());
    if (row < 0 || column < 0)
        return {};
    const QModelIndex index = model_.index(row, column);
    // A value too long to hand the painter whole: the model's tooltip, which
    // wraps its lines.
    QString modelTip = model_.data(index, Qt::ToolTipRole).toString();
    if (!modelTip.isEmpty())
        return modelTip;
    const int width = columnWidth(column);
    if (delegate_->widthHint(cellOption(), index, width) <= width)
        return {};
    return model_.cellText(row, column);
}

} // namespace tarnwick::oracle::ui
