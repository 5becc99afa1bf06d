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
// Thread: user-interface thread.
#include <QTableView>

class QLabel;

namespace tarnwick::oracle::ui {

class FetchModel;

class ResultGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int defaultColumnWidth = 80;

    explicit ResultGrid(FetchModel& model, QWidget* parent = nullptr);

    QString cornerText() const;
    // The selected range as it would be copied; empty without a selection.
    QString selectedText() const;
    void copySelection();

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showProgress(const QString& text);
    void fitCornerText(const QString& text);

    FetchModel& model_;
    QLabel* corner_ = nullptr;
};

} // namespace tarnwick::oracle::ui
