#include "CellDelegate.h"

#include <QFontMetrics>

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

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Without a width (a size hint) the text stays whole.
    int width = option->rect.width();
    if (width <= 0 || option->text.size() <= 1)
        return;
    qsizetype kept = coveringLength(option->text, option->fontMetrics, width);
    if (kept < option->text.size()) {
        // Not between the halves of a surrogate pair.
        if (option->text.at(kept - 1).isHighSurrogate())
            --kept;
        option->text.truncate(kept);
        option->text += u'…';
    }
}

} // namespace tarnwick::oracle::ui
