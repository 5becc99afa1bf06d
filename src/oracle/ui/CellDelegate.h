#pragma once
// Paints the result grid's cells as the standard delegate does, with the
// text first cut to a little more than the cell's width can show (and "…"):
// the painter shapes every character it is handed, twice (to lay the text
// out and to elide it), however few of them fit, so a long value would cost
// in proportion to its length on every repaint. The cut keeps the text
// wider than the cell, so the painter still elides it where it would elide
// the whole value and the cut itself never shows.
// Thread: user-interface thread.
#include <QStyledItemDelegate>

class QFontMetrics;

namespace tarnwick::oracle::ui {

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Characters a cell `width` pixels wide can show at most: no glyph is
    // narrower than two pixels.
    static int fittingCharacters(int width) { return width / 2 + 2; }
    // How many characters from the start of `text` to hand the painter of
    // a cell `width` pixels wide: at most fittingCharacters(width), and
    // fewer once their advances add up to well past the width (a quarter
    // and two average characters more, which kerning never takes back).
    static qsizetype coveringLength(const QString& text, const QFontMetrics& metrics, int width);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tarnwick::oracle::ui
