// The result grid on its own: selection by keyboard, mouse and headers, row
// heights, and what a very large row count costs it.
#include "ResultGrid.h"
#include "FetchModel.h"
#include "FetchRowsBuilder.h"
#include "RowHeader.h"
#include "SystemMemory.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace tarnwick::oracle;
using namespace tarnwick::oracle::ui;

namespace {

// The expected rectangles below follow from these counts: the last row is 99 and the last column
// is 3.
constexpr int rowCount = 100;
constexpr int columnCount = 4;

// Inclusive bounds of a selection; `selected()` returns -1 in all four fields when nothing is
// selected.
struct Rect {
    int top, left, bottom, right;
};

} // namespace

// Registers `Rect` so it can be a column of the data-driven keyboard test.
Q_DECLARE_METATYPE(Rect)

class ResultGridTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FetchModel> model;
    // The grid is constructed on `*model`, so `cleanup` destroys the grid before the model.
    std::unique_ptr<ResultGrid> grid;

    // Fills the model with rowCount rows of columnCount cells "r<row>c<column>".
    void fillModel() {
        // The field names become C0 to C3; the column header test expects "C2" as the first line
        // of a copied column.
        std::vector<std::string> names;
        for (int column = 0; column < columnCount; ++column)
            names.push_back("C" + std::to_string(column));
        (void)model->setHeader(names, std::vector<bool>(columnCount, false));
        FetchRowsBuilder builder(std::vector<bool>(columnCount, false));
        std::vector<std::string> texts(columnCount);
        std::vector<CellView> cells(columnCount);
        for (int row = 0; row < rowCount; ++row) {
            for (int column = 0; column < columnCount; ++column) {
                texts[column] = "r" + std::to_string(row) + "c" + std::to_string(column);
                cells[column] = {ValueKind::Text, texts[column]};
            }
            builder.addRow(cells);
        }
        // The row count is set apart from the appended rows; `millionsOfRowsCostNothingPerRow`
        // later raises only the count, to 50 million, without appending rows.
        model->setRowCount(rowCount);
        model->appendRows(builder.take());
    }
    // The point is in viewport coordinates, so it is meant for clicks sent to `grid->viewport()`.
    QPoint cellCenter(int row, int column) { return grid->cellRect(row, column).center(); }
    Rect selected() {
        GridSelection s = grid->selection();
        // An empty selection becomes {-1, -1, -1, -1}, so a test can compare it like any other
        // range.
        return s.empty ? Rect{-1, -1, -1, -1} : Rect{s.top(), s.left(), s.bottom(), s.right()};
    }

private slots:
    // Runs before every test function, so each test starts with a fresh 100-row grid that has
    // focus and no selection.
    void init() {
        model = std::make_unique<FetchModel>();
        grid = std::make_unique<ResultGrid>(*model);
        // At 400 by 300 a page holds fewer than 50 rows, which `pageKeysMoveByTheView` requires.
        grid->resize(400, 300);
        grid->show();
        // Waits for the window to be exposed so that cell rectangles and scroll bar ranges are
        // laid out before any test uses them.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        fillModel();
        grid->setFocus();
    }
    void cleanup() {
        grid.reset();
        model.reset();
    }

    // Keys from the first cell: where the current cell lands and what is
    // selected (Shift extends from where the selection started).
    void keyboardMovesAndSelects_data() {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<Rect>("expected");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<int>("currentColumn");
        using K = QKeyCombination;
        const auto shift = Qt::ShiftModifier;
        const auto control = Qt::ControlModifier;
        // Down, Down, Right from (0,0) ends at (2,1), and the selection is that single cell.
        QTest::newRow("arrows move one cell")
            << QList<K>{K(Qt::Key_Down), K(Qt::Key_Down), K(Qt::Key_Right)} << Rect{2, 1, 2, 1} << 2
            << 1;
        QTest::newRow("moves stop at the edges")
            << QList<K>{K(Qt::Key_Up), K(Qt::Key_Left)} << Rect{0, 0, 0, 0} << 0 << 0;
        QTest::newRow("shift extends a range")
            << QList<K>{K(Qt::Key_Right), K(shift, Qt::Key_Down), K(shift, Qt::Key_Down),
                        K(shift, Qt::Key_Right)}
            << Rect{0, 1, 2, 2} << 2 << 2;
        // Down twice sets the start at (2,0); Shift+Up moves the current cell to row 1, then row
        // 0, then stays at the top edge, so the selection spans rows 0 to 2.
        QTest::newRow("shift back over the start")
            << QList<K>{K(Qt::Key_Down), K(Qt::Key_Down), K(shift, Qt::Key_Up),
                        K(shift, Qt::Key_Up), K(shift, Qt::Key_Up)}
            << Rect{0, 0, 2, 0} << 0 << 0;
        // Shift+Down selects rows 0 to 1; the plain Down that follows moves to row 2 and collapses
        // the selection to that cell.
        QTest::newRow("a plain move drops the range")
            << QList<K>{K(shift, Qt::Key_Down), K(Qt::Key_Down)} << Rect{2, 0, 2, 0} << 2 << 0;
        QTest::newRow("ctrl+end to the last cell")
            << QList<K>{K(control, Qt::Key_End)} << Rect{99, 3, 99, 3} << 99 << 3;
        QTest::newRow("ctrl+end then ctrl+home")
            << QList<K>{K(control, Qt::Key_End), K(control, Qt::Key_Home)} << Rect{0, 0, 0, 0} << 0
            << 0;
        QTest::newRow("shift+end selects to the row's end")
            << QList<K>{K(shift, Qt::Key_End)} << Rect{0, 0, 0, 3} << 0 << 3;
        // Down puts the start of the range at (1,0), so Shift+Ctrl+End selects from there to
        // (99,3).
        QTest::newRow("shift+ctrl+end selects to the last cell")
            << QList<K>{K(Qt::Key_Down), K(shift | control, Qt::Key_End)} << Rect{1, 0, 99, 3} << 99
            << 3;
        // Three Tabs reach (0,3), the fourth wraps to (1,0) and the fifth goes to (1,1); the first
        // Backtab returns to (1,0) and the second wraps back to (0,3).
        QTest::newRow("tab wraps to the next row, backtab back")
            << QList<K>{K(Qt::Key_Tab), K(Qt::Key_Tab),     K(Qt::Key_Tab),    K(Qt::Key_Tab),
                        K(Qt::Key_Tab), K(Qt::Key_Backtab), K(Qt::Key_Backtab)}
            << Rect{0, 3, 0, 3} << 0 << 3;
        // The whole grid is selected, but the current cell stays at (0,0).
        QTest::newRow("ctrl+a selects all")
            << QList<K>{K(control, Qt::Key_A)} << Rect{0, 0, 99, 3} << 0 << 0;
    }
    void keyboardMovesAndSelects() {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(Rect, expected);
        QFETCH(int, currentRow);
        QFETCH(int, currentColumn);
        // The click makes (0,0) current and selected, so every data row starts from the same
        // state.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(0, 0));
        for (QKeyCombination key : keys)
            QTest::keyClick(grid.get(), key.key(), key.keyboardModifiers());
        Rect got = selected();
        // The fields are compared as lists of ints, so a failure prints all four values.
        QCOMPARE(QList<int>({got.top, got.left, got.bottom, got.right}),
                 QList<int>({expected.top, expected.left, expected.bottom, expected.right}));
        QCOMPARE(grid->currentCell(), (GridCell{currentRow, currentColumn}));
        // The current cell is in view, whole.
        QRect cell = grid->cellRect(currentRow, currentColumn);
        // Moves that leave the first page, such as Ctrl+End to row 99, must scroll until the whole
        // current cell is in view.
        QVERIFY(grid->viewport()->rect().contains(cell));
    }

    // PageDown moves the current row and the view by the rows in view;
    // PageUp comes back.
    void pageKeysMoveByTheView() {
        // Starting on row 1 rather than 0 shows that PageDown moves the current row by exactly one
        // page, to 1 + page.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(1, 0));
        const int page = grid->verticalScrollBar()->pageStep();
        // The bounds make sure one PageDown neither stays in place nor runs into the end of the
        // 100 rows.
        QVERIFY(page > 3 && page < rowCount / 2);
        QTest::keyClick(grid.get(), Qt::Key_PageDown);
        QCOMPARE(grid->currentCell().row, 1 + page);
        QCOMPARE(grid->topRow(), page);
        QTest::keyClick(grid.get(), Qt::Key_PageUp);
        QCOMPARE(grid->currentCell().row, 1);
        QCOMPARE(grid->topRow(), 0);
        // The last page ends at the last row.
        for (int i = 0; i < rowCount; ++i)
            QTest::keyClick(grid.get(), Qt::Key_PageDown);
        QCOMPARE(grid->currentCell().row, rowCount - 1);
        QCOMPARE(grid->topRow(), grid->verticalScrollBar()->maximum());
        QVERIFY(grid->rowTop(rowCount - 1) + grid->rowHeight(rowCount - 1) <=
                grid->viewport()->height());
        // The last row is fully inside the viewport, and the pixel just below its top maps back to
        // it.
        QCOMPARE(grid->rowAt(grid->rowTop(rowCount - 1) + 1), rowCount - 1);
    }

    void mouseSelects() {
        QWidget* viewport = grid->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCenter(2, 1));
        // Shift+click extends the selection from (2,1) to (4,2). Copied text puts a tab between
        // cells and CR LF after every row, the last one included.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, cellCenter(4, 2));
        QCOMPARE(grid->selectedText(), u"r2c1\tr2c2\r\nr3c1\tr3c2\r\nr4c1\tr4c2\r\n"_s);
        // Dragging.
        QTest::mousePress(viewport, Qt::LeftButton, {}, cellCenter(5, 3));
        // The move is built by hand so that its buttons state reports the left button as held down
        // during the drag.
        QMouseEvent move(QEvent::MouseMove, cellCenter(6, 2),
                         viewport->mapToGlobal(cellCenter(6, 2)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCenter(6, 2));
        // The drag went from (5,3) back to (6,2), and the range is still columns 2 to 3, rows 5 to
        // 6, whichever way it was dragged.
        QCOMPARE(grid->selectedText(), u"r5c2\tr5c3\r\nr6c2\tr6c3\r\n"_s);
        // A right click inside the selection keeps it (for the menu's copy);
        // outside it selects the cell under the pointer.
        QTest::mousePress(viewport, Qt::RightButton, {}, cellCenter(6, 3));
        QCOMPARE(grid->selectedText(), u"r5c2\tr5c3\r\nr6c2\tr6c3\r\n"_s);
        QTest::mousePress(viewport, Qt::RightButton, {}, cellCenter(0, 0));
        QCOMPARE(grid->selectedText(), u"r0c0\r\n"_s);
    }

    void headersSelectWholeRowsAndColumns() {
        RowHeader* rows = grid->rowHeader();
        // Row header points use the grid's `rowTop` for y, which puts the header and the viewport
        // on the same vertical scale.
        auto rowPoint = [&](int row) {
            return QPoint(rows->width() / 2, grid->rowTop(row) + grid->rowHeight(row) / 2);
        };
        QTest::mouseClick(rows, Qt::LeftButton, {}, rowPoint(3));
        QCOMPARE(selected().top, 3);
        QCOMPARE(selected().bottom, 3);
        QCOMPARE(selected().left, 0);
        QCOMPARE(selected().right, columnCount - 1);
        // Shift+click on row 1 extends from row 3, selecting rows 1 to 3 across every column.
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ShiftModifier, rowPoint(1));
        QCOMPARE(
            grid->selectedText(),
            u"r1c0\tr1c1\tr1c2\tr1c3\r\nr2c0\tr2c1\tr2c2\tr2c3\r\nr3c0\tr3c1\tr3c2\tr3c3\r\n"_s);
        // A whole column is every row, the field name first when copied.
        QHeaderView* columns = grid->horizontalHeader();
        // Five pixels into the section lands inside column 2, and y 5 lands inside the header.
        QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
                          QPoint(columns->sectionViewportPosition(2) + 5, 5));
        QString text = grid->selectedText();
        QVERIFY(text.startsWith(u"C2\r\nr0c2\r\nr1c2\r\n"_s));
        QVERIFY(text.endsWith(u"r99c2\r\n"_s));
    }

    // Dragging the line under a row sets that row's height; the rows below
    // move down by as much; a new result starts from the default heights.
    void rowsResizeByDraggingTheirLine() {
        RowHeader* rows = grid->rowHeader();
        // `below` records row 3's top before the resize, so the test can measure how far the rows
        // below moved.
        const int standard = grid->rowHeight(2);
        const int below = grid->rowTop(3);
        // The last pixel row of row 2 is its dividing line, which `rowLineAt` reports as row 2.
        const int line = grid->rowTop(2) + standard - 1;
        QCOMPARE(rows->rowLineAt(line), 2);
        QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(10, line));
        QMouseEvent move(QEvent::MouseMove, QPoint(10, line + 20),
                         rows->mapToGlobal(QPoint(10, line + 20)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(rows, &move);
        QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(10, line + 20));
        // Allows one pixel of rounding between the 20-pixel drag and the new height.
        QVERIFY(std::abs(grid->rowHeight(2) - (standard + 20)) <= 1);
        QCOMPARE(grid->rowHeight(1), standard);
        QCOMPARE(grid->rowHeight(3), standard);
        // Rows below move down by exactly the height row 2 gained.
        QCOMPARE(grid->rowTop(3), below + grid->rowHeight(2) - standard);
        QCOMPARE(grid->rowAt(grid->rowTop(3) + 1), 3);
        // The selection was left alone.
        QVERIFY(grid->selection().empty);
        // Loading the data again stands for a new result, and it must restore the default row
        // height.
        fillModel();
        QCOMPARE(grid->rowHeight(2), standard);
    }

    // A double click on a column's line fits the column to what it shows.
    void doubleClickOnAColumnLineFitsIt() {
        QHeaderView* columns = grid->horizontalHeader();
        // A 300-pixel column is far wider than its cell texts, so fitting it must shrink it.
        grid->setColumnWidth(1, 300);
        // The x position is the last pixel of column 1, which is its dividing line.
        const int line = columns->sectionViewportPosition(1) + columns->sectionSize(1) - 1;
        QTest::mouseDClick(columns->viewport(), Qt::LeftButton, {}, QPoint(line, 5));
        const int width = grid->columnWidth(1);
        QVERIFY2(width < 300, qPrintable(QString::number(width)));
        // The fitted width must still be wider than a typical cell text in that column, such as
        // "r10c1".
        QVERIFY(width > grid->fontMetrics().horizontalAdvance(u"r10c1"_s));
    }

    // Tens of millions of rows cost the grid nothing per row: the count
    // takes no memory and no time in proportion, and the last row is one
    // key away.
    void millionsOfRowsCostNothingPerRow() {
        constexpr int huge = 50'000'000;
        const std::size_t before = tarnwick::platform::residentMemory();
        QElapsedTimer timer;
        timer.start();
        // Only the count changes; rows past the first 100 have no data appended.
        model->setRowCount(huge);
        QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
        grid->viewport()->repaint();
        grid->rowHeader()->repaint();
        const qint64 elapsed = timer.elapsed();
        const std::size_t after = tarnwick::platform::residentMemory();
        // Subtracting the smaller of the two values gives 0 when resident memory shrank, where a
        // plain `after - before` would wrap around as unsigned.
        const std::size_t grown = after - std::min(before, after);
        // A header section a row would be 400 MB and seconds.
        QVERIFY2(grown < 16u << 20, qPrintable(QString::number(grown >> 20) + u" MB"_s));
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed) + u" ms"_s));
        QCOMPARE(grid->currentCell(), (GridCell{huge - 1, columnCount - 1}));
        QCOMPARE(grid->verticalScrollBar()->maximum(), grid->topRow());
        QCOMPARE(grid->rowAt(grid->rowTop(huge - 1) + 1), huge - 1);
        // Row labels count from 1, so row index 49,999,999 is labelled "50000000".
        QCOMPARE(model->headerData(huge - 1, Qt::Vertical, Qt::DisplayRole).toString(),
                 u"50000000"_s);
        // The fixed column is wide enough for the longest number.
        QVERIFY(grid->rowHeader()->width() >
                grid->rowHeader()->fontMetrics().horizontalAdvance(u"50000000"_s));
    }
};

QTEST_MAIN(ResultGridTest)
#include "ResultGridTest.moc"
