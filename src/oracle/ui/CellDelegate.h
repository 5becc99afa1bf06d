#pragma once
// Paints the result grid's cells as the standard delegate does, with the
// text first cut to what the cell's width can show (and "…"): the painter
// lays out every character it is handed, however few of them fit, so a
// long value would cost in proportion to its length on every repaint.
// Thread: user-interface thread.
#include <QStyledItemDelegate>

namespace tarnwick::oracle::ui {

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Characters a cell `width` pixels wide can show at most: no glyph is
    // narrower than two pixels.
    static int fittingCharacters(int width) { return width / 2 + 2; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tarnwick::oracle::ui
