#pragma once
// The result grid's fixed column: the row numbers of the rows in view,
// painted as header sections from the grid's model and row heights, so it
// keeps nothing per row. A click selects the row (Shift+click extends the
// selection to it, dragging extends it row by row); dragging the line under
// a row sets that row's height.
// Thread: user-interface thread.
#include <QWidget>

namespace tarnwick::oracle::ui {

class ResultGrid;

class RowHeader : public QWidget {
    Q_OBJECT
public:
    // Pixels either side of a row's bottom line where a drag resizes it.
    static constexpr int grip = 3;

    explicit RowHeader(ResultGrid& grid);

    // The row whose bottom line lies within `grip` pixels of `y`, or -1.
    int rowLineAt(int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ResultGrid& grid_;
    // The row being resized and the y of its top line, or -1.
    int resizing_ = -1;
    int resizingTop_ = 0;
    bool selecting_ = false;
};

} // namespace tarnwick::oracle::ui
