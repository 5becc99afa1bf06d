#pragma once
// The result grid: a table view whose headers are the fixed row and column
// (field names, row numbers) and whose top-left corner shows the model's
// progress text (the fixed column widens when the text needs it). Cells
// cannot be edited; one rectangular range can be selected; rows and columns
// are resized by dragging; the view follows the scroll-bar thumb while it is
// dragged. Ctrl+C and the context menu "ｺﾋﾟｰ" copy the selected range as
// tab-separated lines ending in CR LF, headed by the field names when whole
// columns are selected. Cells paint through CellDelegate, so a long value
// costs no more than a short one.
// Columns start at the default width; once per result, when its first rows
// arrive (or when a result without rows has ended), each column is sized to
// fit its header and the rows in view, within 400 pixels. A cell whose text
// is still cut shows the whole value as its tooltip.
// Thread: user-interface thread.
#include <QTableView>

class QLabel;

namespace tarnwick::oracle::ui {

class FetchModel;

class ResultGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int defaultColumnWidth = 80;
    // Bounds of a column sized to its contents.
    static constexpr int minimumFittedWidth = 24;
    static constexpr int maximumFittedWidth = 400;

    explicit ResultGrid(FetchModel& model, QWidget* parent = nullptr);

    QString cornerText() const;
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
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void followRowCount(int oldCount, int newCount);
    void showProgress(const QString& text);
    void fitCornerText(const QString& text);

    FetchModel& model_;
    QLabel* corner_ = nullptr;
    bool columnsFitted_ = false;
};

} // namespace tarnwick::oracle::ui
