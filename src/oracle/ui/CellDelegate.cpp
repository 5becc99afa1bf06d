#include "CellDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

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

int CellDelegate::widthHint(const QStyleOptionViewItem& option, const QModelIndex& index,
                            int limit) const {
    QStyleOptionViewItem cell = option;
    QStyledItemDelegate::initStyleOption(&cell, index);
    if (cell.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                         QStyleOptionViewItem::HasDecoration) ||
        cell.text.contains(QChar::LineSeparator))
        return sizeHint(option, index).width();
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1);
    // More than the limit shows: the text is measured no further.
    const qsizetype kept = coveringLength(cell.text, cell.fontMetrics, limit);
    if (kept < cell.text.size())
        return limit + margins + 1;
    return static_cast<int>(std::ceil(QFontMetricsF(cell.font).horizontalAdvance(cell.text))) +
           margins;
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    QStyledItemDelegate::initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Text of several lines, wrapped, elided elsewhere than at its end, or
    // beside an icon or a check box is left to the style's layout.
    const bool plain = cell.textElideMode == Qt::ElideRight &&
                       !(cell.features &
                         (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                          QStyleOptionViewItem::HasDecoration)) &&
                       !cell.text.contains(QChar::LineSeparator);
    if (!plain) {
        cut(&cell);
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        return;
    }
    // A single line: drawn here as the style draws it (its panel, the text
    // inside the focus frame's margins, centred as the style centres a
    // line), with the text shaped once. The style would lay it out once to
    // place each of the item's parts and once more to draw it.
    cut(&cell);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = cell.rect.adjusted(margin, 0, -margin, 0);
    const QString text = elidedText(cell, textRect.width());
    const bool focused = cell.state & QStyle::State_HasFocus;
    QRect framed;
    if (focused) {
        // The style frames the text; the whole value, wider than the cell,
        // would have been framed across the cell's width.
        framed = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &cell, widget);
        framed.setLeft(cell.rect.left());
        framed.setRight(cell.rect.right());
    }
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    QPalette::ColorGroup group =
        cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = cell.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(
        cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, static_cast<int>(cell.displayAlignment) | Qt::TextSingleLine, text);
    painter->restore();
    if (!focused)
        return;
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(cell);
    frame.rect = framed;
    frame.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    frame.backgroundColor =
        cell.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
}

} // namespace tarnwick::oracle::ui
