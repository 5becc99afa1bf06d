#include "ResultGrid.h"

#include "CellDelegate.h"
#include "FetchModel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::oracle::ui {

ResultGrid::ResultGrid(FetchModel& model, QWidget* parent) : QTableView(parent), model_(model) {
    setModel(&model_);
    setItemDelegate(new CellDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(true);
    setWordWrap(false);
    horizontalHeader()->setDefaultSectionSize(defaultColumnWidth);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Rows as high as the text needs, not the style's roomier default.
    verticalHeader()->setDefaultSectionSize(verticalHeader()->fontMetrics().height() + 8);
    verticalHeader()->setHighlightSections(false);
    // The fixed column is as wide as any other column.
    verticalHeader()->setMinimumWidth(defaultColumnWidth);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);

    setCornerButtonEnabled(false);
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
    // A new result starts from the default width again; once its row count
    // is known the column takes the width of its widest progress text at
    // once rather than growing digit by digit.
    // A new result also starts at its first row and column: the scroll
    // bars keep their old place until the next layout, and the first rows,
    // arriving before it, would be shown from there.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        verticalHeader()->setMinimumWidth(defaultColumnWidth);
        columnsFitted_ = false;
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    });
    // Rows have arrived: the columns take their widths from the first ones.
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] {
        if (model_.deliveredRows() > 0)
            fitColumnsOnce();
    });
    connect(&model_, &QAbstractItemModel::rowsInserted, this,
            [this] { fitCornerText(u"%1 / %1"_s.arg(model_.rowCount())); });
    // The table lays itself out again and repaints every cell in view
    // whenever its row count changes. Rows added below the view change no
    // cell in it: the scroll bars and the row header are all that follow.
    disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this,
               SLOT(rowCountChanged(int, int)));
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &ResultGrid::followRowCount);
}

void ResultGrid::followRowCount(int oldCount, int newCount) {
    if (newCount > oldCount && oldCount > 0 &&
        rowViewportPosition(oldCount - 1) + rowHeight(oldCount - 1) > viewport()->height()) {
        updateGeometries();
        return;
    }
    rowCountChanged(oldCount, newCount);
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
    if (needed > verticalHeader()->minimumWidth())
        verticalHeader()->setMinimumWidth(needed);
}

void ResultGrid::fitColumnsOnce() {
    if (columnsFitted_)
        return;
    columnsFitted_ = true;
    // Rows in view (sizeHintForColumn reads those): the rows arrived so far
    // that the user sees, and never more than a screenful.
    for (int column = 0; column < model_.columnCount(); ++column) {
        int width =
            std::max(horizontalHeader()->sectionSizeHint(column), sizeHintForColumn(column));
        setColumnWidth(column, std::clamp(width, minimumFittedWidth, maximumFittedWidth));
    }
}

QString ResultGrid::toolTipAt(const QPoint& pos) const {
    QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {};
    // A value too long to hand the painter whole: the model's tooltip, which
    // wraps its lines.
    QString modelTip = model_.data(index, Qt::ToolTipRole).toString();
    if (!modelTip.isEmpty())
        return modelTip;
    if (sizeHintForIndex(index).width() <= columnWidth(index.column()))
        return {};
    return model_.cellText(index.row(), index.column());
}

bool ResultGrid::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QString text = toolTipAt(help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
    return true;
}

QString ResultGrid::cornerText() const {
    return corner_->text();
}

void ResultGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (!corner_)
        return; // called by setModel() in the constructor
    // Over the corner button's place, which the base class has just laid out.
    corner_->setGeometry(verticalHeader()->x(), horizontalHeader()->y(), verticalHeader()->width(),
                         horizontalHeader()->height());
    corner_->raise();
}

QString ResultGrid::selectedText() const {
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty())
        return {};
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QItemSelectionRange& range : selection) {
        top = std::min(top, range.top());
        left = std::min(left, range.left());
        bottom = std::max(bottom, range.bottom());
        right = std::max(right, range.right());
    }
    const QString lineEnd = u"\r\n"_s;
    QString text;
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
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void ResultGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultGrid::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(u"ｺﾋﾟｰ"_s);
    copy->setEnabled(selectionModel()->hasSelection());
    connect(copy, &QAction::triggered, this, &ResultGrid::copySelection);
    menu.exec(event->globalPos());
}

} // namespace tarnwick::oracle::ui
