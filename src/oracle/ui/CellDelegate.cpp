#include "CellDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace tarnwick::oracle::ui {

qsizetype CellDelegate::coveringLength(const QString& text, const QFontMetrics& metrics,
                                       int width) {
    const qsizetype limit = std::min<qsizetype>(text.size(), fittingCharacters(width));
    const int goal = width + width / 4 + 2 * metrics.averageCharWidth();
    int covered = 0;
    qsizetype at = 0;
    while (at < limit && covered <= goal) {
        // One advance per character, not per half of a surrogate pair.
        if (text.at(at).isHighSurrogate() && at + 1 < text.size()) {
            covered += metrics.horizontalAdvance(text.mid(at, 2));
            at += 2;
        } else {
            covered += metrics.horizontalAdvance(text.at(at));
            ++at;
        }
    }
    return std::min(at, limit);
}

bool CellDelegate::cut(QStyleOptionViewItem* option) {
    // Without a width (a size hint) the text stays whole.
    int width = option->rect.width();
    if (width <= 0 || option->text.size() <= 1)
        return false;
    qsizetype kept = coveringLength(option->text, option->fontMetrics, width);
    if (kept >= option->text.size())
        return false;
    // Not between the halves of a surrogate pair.
    if (option->text.at(kept - 1).isHighSurrogate())
        --kept;
    option->text.truncate(kept);
    option->text += u'…';
    return true;
}

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    cut(option);
}

QString CellDelegate::elidedText(const QStyleOptionViewItem& option, int width) {
    return option.fontMetrics.elidedText(option.text, option.textElideMode, width);
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    QStyledItemDelegate::initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Text of several lines, wrapped or elided elsewhere than at its end
    // is left to the style's layout.
    if (!cut(&cell) || cell.textElideMode != Qt::ElideRight ||
        (cell.features & QStyleOptionViewItem::WrapText) ||
        cell.text.contains(QChar::LineSeparator)) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        return;
    }
    // The style lays the text out and draws it without eliding it again.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    cell.text = elidedText(cell, cell.rect.width() - 2 * margin);
    cell.textElideMode = Qt::ElideNone;
    if (!(cell.state & QStyle::State_HasFocus)) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        return;
    }
    // The style frames the text it is given; the whole value, wider than
    // the cell, would have been framed across the cell's width.
    QRect framed = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &cell, widget);
    framed.setLeft(cell.rect.left());
    framed.setRight(cell.rect.right());
    cell.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(cell);
    frame.rect = framed;
    frame.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    frame.backgroundColor = cell.palette.color(
        cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
        cell.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
}

} // namespace tarnwick::oracle::ui
