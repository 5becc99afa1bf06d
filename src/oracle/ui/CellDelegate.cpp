#include "CellDelegate.h"

namespace tarnwick::oracle::ui {

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Without a width (a size hint) the text stays whole.
    int width = option->rect.width();
    if (width <= 0)
        return;
    qsizetype fitting = fittingCharacters(width);
    if (option->text.size() > fitting) {
        // Not between the halves of a surrogate pair.
        if (option->text.at(fitting - 1).isHighSurrogate())
            --fitting;
        option->text.truncate(fitting);
        option->text += u'…';
    }
}

} // namespace tarnwick::oracle::ui
