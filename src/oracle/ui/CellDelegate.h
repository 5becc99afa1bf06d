#pragma once
// Paints the result grid's cells as the standard delegate does, with the
// text first cut to a little more than the cell's width can show (and "…"):
// the painter shapes every character it is handed, however few of them
// fit, so a long value would cost in proportion to its length on every
// repaint. The cut keeps the text wider than the cell, so it is elided
// where the whole value would be and the cut itself never shows.
// A cut cell's text is elided here, once, and the style is handed the
// elided text not to elide again: it would otherwise shape the longer cut
// text to size it, lay it out and elide it before laying out the result.
// Painted so, the cell looks exactly as the style paints the whole value
// (the focus frame spans the cell, as it does around a text wider than
// the cell).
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

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The width a cell needs to show the item whole, as sizeHint() gives
    // it, but measuring a single line of text directly rather than through
    // the style's layout, and at most what `limit` pixels show of a long
    // one (more is then reported).
    int widthHint(const QStyleOptionViewItem& option, const QModelIndex& index, int limit) const;
    // The text paint() hands the style for a cut cell whose text area is
    // `width` pixels wide.
    static QString elidedText(const QStyleOptionViewItem& option, int width);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // Cuts option->text for its cell's width; whether it did.
    static bool cut(QStyleOptionViewItem* option);
};

} // namespace tarnwick::oracle::ui
