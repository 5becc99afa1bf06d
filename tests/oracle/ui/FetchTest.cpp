// The result window and its worker, against a scripted engine.
#include "CellDelegate.h"
#include "FakeDialogs.h"
#include "FetchController.h"
#include "FetchModel.h"
#include "FillToEnd.h"
#include "Form2.h"
#include "ResultGrid.h"
#include "ScriptedEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::oracle;
using namespace tarnwick::oracle::ui;
using test::ScriptedConnection;
using test::ScriptedField;
using test::ScriptedResult;
using Gate = ScriptedConnection::Gate;

namespace {

Value text(std::string bytes) {
    return {ValueKind::Text, std::move(bytes)};
}
Value number(std::string bytes) {
    return {ValueKind::Number, std::move(bytes)};
}

// Rows "a1 b1 ...": column letter, row number.
ScriptedResult lettered(std::vector<std::string> names, int rows) {
    ScriptedResult result;
    for (const std::string& name : names)
        result.fields.push_back({name});
    for (int r = 1; r <= rows; ++r) {
        std::vector<Value> row;
        for (std::size_t c = 0; c < names.size(); ++c)
            row.push_back(text(std::string(1, static_cast<char>('a' + c)) + std::to_string(r)));
        result.rows.push_back(std::move(row));
    }
    return result;
}

// The delegate's text for a cell painted `width` pixels wide.
class DelegateProbe : public CellDelegate {
public:
    QString paintedText(const QModelIndex& index, int width, const QFont& font = {}) const {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 20);
        option.font = font;
        option.fontMetrics = QFontMetrics(font);
        initStyleOption(&option, index);
        return option.text;
    }
};

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& paints) : paints_(paints) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    int& paints_;
};

struct Snapshot {
    QString corner;
    int rows;
    int columns;
    std::int64_t delivered;
    QString firstCell;
    QString header;
    bool operator==(const Snapshot&) const = default;
};

} // namespace

class FetchTest : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedConnection> connection;
    std::shared_ptr<Database> database;
    test::FakeDialogs dialogs;
    std::unique_ptr<Form2> form;

    FetchModel& model() { return form->model(); }
    QString cell(int row, int column) { return model().cellText(row, column); }
    QString rowHeader(int row) {
        return model().headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
    }
    Snapshot snapshot() {
        return {form->StringGrid1()->cornerText(), model().rowCount(), model().columnCount(),
                model().deliveredRows(),           cell(0, 0),         model().fieldName(0)};
    }

    // Starts a fill and waits until its last batch is applied; returns the
    // failure text (empty on success).
    QString fill(const std::string& statement) {
        return test::fillToEnd(*form, statement, database, 10000);
    }

private slots:
    void init() {
        connection = std::make_shared<ScriptedConnection>();
        database = test::scriptedDatabase(connection);
        dialogs.messages.clear();
        form = std::make_unique<Form2>(nullptr, &dialogs);
    }
    void cleanup() {
        form.reset();
        database.reset();
        connection.reset();
    }

    void windowSettings() {
        QCOMPARE(form->windowTitle(), u"実行結果"_s);
        QCOMPARE(form->size(), QSize(647, 526));
        QCOMPARE(form->font().pixelSize(), 12);
        QVERIFY(!form->isVisible());
        auto* grid = form->StringGrid1();
        QCOMPARE(grid->horizontalHeader()->defaultSectionSize(), 80);
        // The grid fills the client area from the first show on, and after
        // every resize (on Windows' frame: the outer size less 8 x 25).
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->frameGeometry().size(), QSize(647, 526));
        QCOMPARE(grid->geometry(), form->rect());
        form->resize(800, 600);
        QTRY_COMPARE(form->size(), QSize(800, 600));
        QCOMPARE(grid->geometry(), form->rect());
    }

    void rendersValues_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        auto add = [](const char* name, int type, ValueKind kind, QByteArray bytes,
                      QString expected) {
            QTest::newRow(name) << type << static_cast<int>(kind) << bytes << expected;
        };
        add("text", typecode::Text, ValueKind::Text, "ABC", u"ABC"_s);
        add("CP932 text", typecode::Text, ValueKind::Text, "\x93\xfa\x96\x7b\xb1", u"日本ｱ"_s);
        add("number", typecode::Double, ValueKind::Number, "-0.5", u"-0.5"_s);
        add("null", typecode::Text, ValueKind::Null, "", u"#null#"_s);
        // The Japanese short date, whatever the locale (the tests run under C.UTF-8).
        add("date with a time of day", typecode::Date, ValueKind::Date, "2024-03-05 13:45:10",
            u"2024/03/05"_s);
        add("date before year 1000", typecode::Date, ValueKind::Date, "0999-12-31 00:00:00",
            u"0999/12/31"_s);
        add("raw column", typecode::LongBinary, ValueKind::Binary, "\x01\x02", u"#RAW#"_s);
        add("null in a raw column", typecode::LongBinary, ValueKind::Null, "", u"#RAW#"_s);
        add("type code 12", typecode::LongText, ValueKind::Text, "long", u"#RAW#"_s);
    }
    void rendersValues() {
        QFETCH(int, type);
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        ScriptedResult result;
        result.fields = {{"ID", typecode::LongInteger}, {"VALUE", type}};
        for (int r = 1; r <= 2; ++r)
            result.rows.push_back({number(std::to_string(r)),
                                   Value{static_cast<ValueKind>(kind), bytes.toStdString()}});
        connection->script("select", result);
        QCOMPARE(fill("select"), QString());
        QVERIFY(form->isVisible());
        QCOMPARE(model().columnCount(), 2);
        QCOMPARE(model().rowCount(), 2);
        QCOMPARE(model().fieldName(1), u"VALUE"_s);
        QCOMPARE(rowHeader(0), u"1"_s);
        QCOMPARE(rowHeader(1), u"2"_s);
        QCOMPARE(cell(1, 0), u"2"_s);
        QCOMPARE(cell(0, 1), expected);
        QCOMPARE(cell(1, 1), expected);
        QCOMPARE(form->StringGrid1()->cornerText(), u"2 / 2"_s);
        QCOMPARE(form->controller().statement(), std::string("select"));
    }

    void emptyResultShowsHeaderAndOneEmptyRow() {
        connection->script("none", lettered({"A", "B"}, 0));
        QCOMPARE(fill("none"), QString());
        QCOMPARE(model().columnCount(), 2);
        QCOMPARE(model().fieldName(1), u"B"_s);
        QCOMPARE(model().rowCount(), 1);
        QCOMPARE(cell(0, 0), QString());
        QCOMPARE(rowHeader(0), QString());
        QCOMPARE(form->StringGrid1()->cornerText(), u"0/0"_s);
    }

    void smallerResultShrinksTheGrid() {
        connection->script("big", lettered({"A", "B", "C"}, 500));
        connection->script("small", lettered({"X", "Y"}, 3));
        QCOMPARE(fill("big"), QString());
        QCOMPARE(model().rowCount(), 500);
        QCOMPARE(cell(499, 2), u"c500"_s);
        QCOMPARE(fill("small"), QString());
        QCOMPARE(model().columnCount(), 2);
        QCOMPARE(model().rowCount(), 3);
        QCOMPARE(model().fieldName(0), u"X"_s);
        QCOMPARE(cell(2, 1), u"b3"_s);
        QCOMPARE(cell(3, 0), QString());
        QCOMPARE(form->StringGrid1()->cornerText(), u"3 / 3"_s);
    }

    void progressTextFollowsTheStages() {
        ScriptedResult result = lettered({"A"}, 3);
        result.holdOpen = true;
        result.holdAtRow = 0;
        connection->script("q", result);
        QSignalSpy ended(&form->controller(), &FetchController::fillEnded);
        form->StartFetch("q", database);
        QTRY_VERIFY(connection->holding(Gate::Open));
        QTRY_COMPARE(form->StringGrid1()->cornerText(), u"抽出中"_s);
        connection->release(Gate::Open);
        QTRY_VERIFY(connection->holding(Gate::Row));
        QTRY_COMPARE(form->StringGrid1()->cornerText(), u"ｶｳﾝﾄ中"_s);
        QCOMPARE(model().fieldName(0), u"A"_s);
        QCOMPARE(model().rowCount(), 1);
        QCOMPARE(rowHeader(0), QString());
        connection->release(Gate::Row);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(form->StringGrid1()->cornerText(), u"3 / 3"_s);
        // Idle is the worker's last action, after its last batch (and after
        // giving memory back): the grid may have the batch first.
        QTRY_COMPARE(form->controller().state(), 0);
    }

    // The first screenful shows while the worker still reads and counts
    // the rest; the grid grows with the rows read.
    void firstRowsShowBeforeTheCountIsKnown() {
        ScriptedResult result = lettered({"A", "B"}, 1000);
        result.holdAtRow = 200;
        connection->script("q", result);
        QSignalSpy ended(&form->controller(), &FetchController::fillEnded);
        form->StartFetch("q", database);
        QTRY_VERIFY(connection->holding(Gate::Row));
        QTRY_COMPARE(model().deliveredRows(), std::int64_t{128});
        QCOMPARE(form->StringGrid1()->cornerText(), u"ｶｳﾝﾄ中 128"_s);
        QCOMPARE(model().rowCount(), 128);
        QCOMPARE(rowHeader(127), u"128"_s);
        QCOMPARE(cell(127, 1), u"b128"_s);
        connection->release(Gate::Row);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(model().rowCount(), 1000);
        QCOMPARE(cell(999, 0), u"a1000"_s);
        QCOMPARE(form->StringGrid1()->cornerText(), u"1000 / 1000"_s);
    }

    // A long value is cut where the grid paints it; copying and the
    // tooltip give every character.
    void longCellsArePaintedCutAndCopiedWhole() {
        std::string longText;
        for (int k = 0; k < 10000; ++k)
            longText += "\x83\x66\x81\x5b\x83\x5e" + std::to_string(k % 10) + "ab"; // データ9ab
        ScriptedResult result;
        result.fields = {{"ID", typecode::LongInteger}, {"NOTE"}};
        result.rows.push_back({number("1"), text(longText)});
        result.rows.push_back({number("2"), text("short")});
        connection->script("q", result);
        QCOMPARE(fill("q"), QString());
        QString whole = cell(0, 1);
        QCOMPARE(whole.size(), 60000);
        QVERIFY(whole.startsWith(u"データ0abデータ1ab"_s));
        QVERIFY(whole.endsWith(u"データ9ab"_s));

        QString shown = model().data(model().index(0, 1), Qt::DisplayRole).toString();
        QCOMPARE(shown.size(), shownCharacters + 1);
        QCOMPARE(shown, whole.left(shownCharacters) + u'…');
        QCOMPARE(model().data(model().index(0, 1), Qt::ToolTipRole).toString(), u"<qt>"_s + whole);
        QCOMPARE(model().data(model().index(1, 1), Qt::DisplayRole).toString(), u"short"_s);
        QVERIFY(!model().data(model().index(1, 1), Qt::ToolTipRole).isValid());

        // The painter gets a little more than the cell's width shows, and
        // elides it where it would elide the whole value.
        DelegateProbe delegate;
        QFont font = form->StringGrid1()->font();
        QFontMetrics metrics(font);
        for (int width : {80, 400}) {
            QString narrow = delegate.paintedText(model().index(0, 1), width, font);
            QVERIFY(narrow.size() <= CellDelegate::fittingCharacters(width) + 1);
            QVERIFY(narrow.endsWith(u'…'));
            QVERIFY(whole.startsWith(narrow.chopped(1)));
            QCOMPARE(metrics.elidedText(narrow, Qt::ElideRight, width),
                     metrics.elidedText(whole.left(4 * width), Qt::ElideRight, width));
        }
        QCOMPARE(delegate.paintedText(model().index(1, 1), 80, font), u"short"_s);
        QCOMPARE(delegate.paintedText(model().index(0, 1), 0), shown);

        ResultGrid* grid = form->StringGrid1();
        grid->selectCells(0, 0, 0, 1);
        QCOMPARE(grid->selectedText(), u"1\t"_s + whole + u"\r\n"_s);

        // The delegate draws a cell's text itself: it looks as the style
        // draws the whole value, selected or not, current or not, cut or
        // short.
        for (int state = 0; state < 4; ++state) {
            const bool selected = state & 1, focused = state & 2;
            QStyleOptionViewItem option;
            option.initFrom(grid);
            option.widget = grid;
            option.rect = QRect(0, 0, 300, 20);
            // As the view sets them up.
            option.textElideMode = Qt::ElideRight;
            option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            option.showDecorationSelected = true;
            option.state |= QStyle::State_Active;
            if (focused)
                option.state |= QStyle::State_HasFocus;
            if (selected)
                option.state |= QStyle::State_Selected;
            auto paint = [&](const QAbstractItemDelegate& painter, const QModelIndex& index) {
                QImage image(option.rect.size(), QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter on(&image);
                painter.paint(&on, option, index);
                return image;
            };
            // The model's text of the first 512 characters is cut too.
            QStandardItemModel plain(2, 1);
            plain.setData(plain.index(0, 0), whole.left(400));
            plain.setData(plain.index(1, 0), u"short"_s);
            QStyledItemDelegate standard;
            QVERIFY(paint(delegate, model().index(0, 1)) == paint(standard, plain.index(0, 0)));
            QVERIFY(paint(delegate, model().index(1, 1)) == paint(standard, plain.index(1, 0)));
        }
        // The width a cell needs, measured directly, is the style's; a long
        // value measured only as far as asked is reported wider than that.
        QStyleOptionViewItem sizing;
        sizing.initFrom(grid);
        sizing.widget = grid;
        sizing.rect = QRect(); // a size hint measures the whole text
        sizing.textElideMode = Qt::ElideRight;
        sizing.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                QModelIndex index = model().index(row, column);
                QCOMPARE(delegate.widthHint(sizing, index, 100000),
                         delegate.sizeHint(sizing, index).width());
            }
        QVERIFY(delegate.widthHint(sizing, model().index(0, 1), 300) > 300);
    }

    // A stop at each of the worker's checks: the grid keeps exactly what it
    // showed of the stopped run (during the open: nothing, and no row of the
    // earlier result), nothing of the stopped run arrives later, and a new
    // run right after fills from scratch.
    void stopKeepsTheGridAndANewRunStartsClean_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("during a long open") << u"open"_s;
        QTest::newRow("before the first row") << u"first row"_s;
        QTest::newRow("between rows") << u"rows"_s;
    }
    void stopKeepsTheGridAndANewRunStartsClean() {
        QFETCH(QString, where);
        connection->script("earlier", lettered({"E"}, 5));
        QCOMPARE(fill("earlier"), QString());

        ScriptedResult slow = lettered({"S1", "S2"}, 100000);
        slow.holdOpen = where == u"open"_s;
        if (where == u"first row"_s)
            slow.holdAtRow = 0;
        if (where == u"rows"_s)
            slow.rowDelay = std::chrono::microseconds(200);
        connection->script("slow", slow);
        connection->script("next", lettered({"N"}, 2));

        form->StartFetch("slow", database);
        if (where == u"open"_s)
            QTRY_VERIFY(connection->holding(Gate::Open));
        else if (where == u"first row"_s)
            QTRY_VERIFY(connection->holding(Gate::Row));
        else
            QTRY_VERIFY(model().fieldName(0) == u"S1"_s && model().deliveredRows() > 0);
        QApplication::processEvents();

        QElapsedTimer blocked;
        blocked.start();
        form->StopFetch();
        // Hang guard only; the benchmark measures the real figure.
        QVERIFY(blocked.elapsed() < 5000);
        QCOMPARE(form->controller().state(), 0);
        Snapshot stopped = snapshot();
        if (where == u"open"_s) {
            QCOMPARE(stopped.corner, u"抽出中断"_s);
            QCOMPARE(stopped.columns, 0); // the earlier result is gone
            QCOMPARE(stopped.rows, 0);
            QVERIFY(connection->interrupts() > 0);
        } else if (where == u"first row"_s) {
            QCOMPARE(stopped.corner, u"ｶｳﾝﾄ中"_s);
            QCOMPARE(stopped.header, u"S1"_s);
            QCOMPARE(stopped.delivered, std::int64_t{0});
        } else {
            QCOMPARE(std::int64_t{stopped.rows}, stopped.delivered);
            QVERIFY(stopped.delivered < 100000);
            QCOMPARE(stopped.corner, u"ｶｳﾝﾄ中 %1"_s.arg(stopped.delivered));
        }
        QTest::qWait(50);
        QCOMPARE(snapshot(), stopped);

        QCOMPARE(fill("next"), QString());
        QCOMPARE(model().columnCount(), 1);
        QCOMPARE(model().fieldName(0), u"N"_s);
        QCOMPARE(model().rowCount(), 2);
        QCOMPARE(cell(1, 0), u"a2"_s);
        QCOMPARE(form->StringGrid1()->cornerText(), u"2 / 2"_s);
    }

    // A stop lets the engine take calls again once the worker has ended.
    void aStopClearsTheInterruptOnceTheWorkerHasEnded() {
        ScriptedResult held = lettered({"A"}, 3);
        held.holdOpen = true;
        connection->script("held", held);
        form->StartFetch("held", database);
        QTRY_VERIFY(connection->holding(Gate::Open));
        form->StopFetch();
        QCOMPARE(connection->clears(), 1);
        QVERIFY(!database->isDead());
    }

    // A call that a stop cannot end (the break never reaches the server):
    // the window comes back after the stop timeout, the session is given
    // up, and a later fill is not disturbed when the old call returns.
    void aStopThatCannotEndTheCallGivesUpTheSession() {
        ScriptedResult deaf = lettered({"A"}, 3);
        deaf.holdOpen = true;
        deaf.deaf = true;
        connection->script("deaf", deaf);
        form->controller().setStopTimeout(std::chrono::milliseconds(300));
        form->StartFetch("deaf", database);
        QTRY_VERIFY(connection->holding(Gate::Open));

        QElapsedTimer blocked;
        blocked.start();
        form->StopFetch();
        QVERIFY(blocked.elapsed() < 3000);
        QCOMPARE(form->controller().state(), 0);
        QVERIFY(database->isDead());

        auto fresh = std::make_shared<ScriptedConnection>();
        fresh->script("next", lettered({"N"}, 2));
        std::shared_ptr<Database> old = database;
        database = test::scriptedDatabase(fresh);
        QCOMPARE(fill("next"), QString());
        connection->release(Gate::Open);   // the old call returns at last
        QTRY_COMPARE(old.use_count(), 1L); // its worker has ended
        QApplication::processEvents();
        QCOMPARE(model().fieldName(0), u"N"_s);
        QCOMPARE(form->StringGrid1()->cornerText(), u"2 / 2"_s);
    }

    // Batches of a run still waiting in the event queue when the next run
    // starts are never applied.
    void queuedBatchesOfAStoppedRunAreDropped() {
        connection->script("first", lettered({"F1", "F2", "F3"}, 2000));
        connection->script("second", lettered({"S"}, 1));
        form->StartFetch("first", database);
        // Without running the event loop: "first" posts what it can.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        QSignalSpy ended(&form->controller(), &FetchController::fillEnded);
        form->StartFetch("second", database);
        QTRY_COMPARE(ended.count(), 1);
        QTest::qWait(20);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(model().columnCount(), 1);
        QCOMPARE(model().fieldName(0), u"S"_s);
        QCOMPARE(model().rowCount(), 1);
        QCOMPARE(cell(0, 0), u"a1"_s);
        QCOMPARE(form->StringGrid1()->cornerText(), u"1 / 1"_s);
    }

    // Only a new fill shows the window again: closing it gives the rows
    // back, and nothing of the stopped run arrives afterwards.
    void closingDuringAFillStopsItAndEmptiesTheGrid() {
        ScriptedResult slow = lettered({"A", "B"}, 100000);
        slow.rowDelay = std::chrono::microseconds(200);
        connection->script("slow", slow);
        form->StartFetch("slow", database);
        QTRY_VERIFY(model().deliveredRows() > 0);
        form->close();
        QVERIFY(!form->isVisible());
        QCOMPARE(form->controller().state(), 0);
        Snapshot closed = snapshot();
        QCOMPARE(closed, (Snapshot{QString(), 0, 0, 0, QString(), QString()}));
        QCOMPARE(model().storedBytes(), std::size_t{0});
        QTest::qWait(50);
        QCOMPARE(snapshot(), closed);
    }

    // A result larger than the memory budget: the fill ends before the
    // model would pass it, keeps the rows read and says so in the corner
    // and in a message box; the next fill within the budget is whole.
    void aFillEndsAtItsMemoryBudget() {
        constexpr std::size_t budget = 256 << 10;
        connection->script("big", lettered({"A", "B", "C"}, 20000));
        connection->script("small", lettered({"A"}, 100));
        form->controller().setMemoryBudget(budget);
        QSignalSpy reached(&form->controller(), &FetchController::budgetReached);
        QCOMPARE(fill("big"), QString());
        QCOMPARE(reached.count(), 1);
        int shown = reached.first().at(0).toInt();
        QVERIFY2(shown > 1000 && shown < 20000, qPrintable(QString::number(shown)));
        QCOMPARE(reached.first().at(1).toInt(), 0); // the rows were not all counted
        QCOMPARE(model().rowCount(), shown);
        QCOMPARE(model().deliveredRows(), std::int64_t{shown});
        QVERIFY(model().memoryUse() <= budget);
        QCOMPARE(cell(shown - 1, 2), u"c%1"_s.arg(shown));
        QCOMPARE(form->StringGrid1()->cornerText(), u"%1 メモリ上限で中断"_s.arg(shown));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].title, u"メッセージ"_s);
        const QString& text = dialogs.messages[0].text;
        QVERIFY2(text.contains(u"先頭の %1 行"_s.arg(shown)) &&
                     text.contains(u"残りの行は読み込んでいません"_s),
                 qPrintable(text));

        QCOMPARE(fill("small"), QString());
        QCOMPARE(model().rowCount(), 100);
        QCOMPARE(form->StringGrid1()->cornerText(), u"100 / 100"_s);
        QCOMPARE(reached.count(), 1);
        QCOMPARE(dialogs.messages.size(), 1);
    }

    void destroyingTheWindowDuringAFillStopsTheWorker() {
        ScriptedResult slow = lettered({"A"}, 100000);
        slow.rowDelay = std::chrono::microseconds(200);
        connection->script("slow", slow);
        form->StartFetch("slow", database);
        QTRY_VERIFY(model().deliveredRows() > 0);
        form.reset();
        // The worker has let go of its database and result set.
        QCOMPARE(database.use_count(), 1);
        QCOMPARE(connection.use_count(), 2); // this test and the database
    }

    void failedFillKeepsTheGridAndShowsTheError() {
        connection->script("good", lettered({"G"}, 4));
        QCOMPARE(fill("good"), QString());
        QString failure = fill("missing");
        QVERIFY(failure.contains(u"ORA-00942"_s));
        QVERIFY(form->windowTitle().startsWith(u"実行結果"_s));
        QVERIFY(form->windowTitle().contains(u"ORA-00942"_s));
        QCOMPARE(model().rowCount(), 4);
        QCOMPARE(cell(3, 0), u"a4"_s);
        // Idle comes after the failure's batch, as the worker's last action.
        QTRY_COMPARE(form->controller().state(), 0);
        // The corner says the fill failed, and a message box shows why.
        QCOMPARE(form->StringGrid1()->cornerText(), u"抽出失敗"_s);
        QTRY_COMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].title, u"Oracleエラーメッセージ"_s);
        QVERIFY(dialogs.messages[0].text.startsWith(u"結果の抽出に失敗しました。\n"_s));
        QVERIFY(dialogs.messages[0].text.contains(failure));
        // The next fill clears the error from the caption and the corner.
        QCOMPARE(fill("good"), QString());
        QCOMPARE(form->windowTitle(), u"実行結果"_s);
        QCOMPARE(form->StringGrid1()->cornerText(), u"4 / 4"_s);
        QCOMPARE(dialogs.messages.size(), 1);
    }

    void columnsFitTheirHeaderAndFirstRowsOnce() {
        ScriptedResult result;
        result.fields = {{"ID"}, {"A_RATHER_LONG_COLUMN_HEADER"}, {"NOTE"}};
        const std::string longText = "It was the best of times, it was the worst of times, it was "
                                     "the age of wisdom, it was the age of foolishness";
        result.rows = {{number("1"), text("x"), text(longText)},
                       {number("22"), text("y"), text("short")}};
        connection->script("q", result);
        QCOMPARE(fill("q"), QString());
        ResultGrid* grid = form->StringGrid1();
        QFontMetrics metrics = grid->fontMetrics();
        auto cellCenter = [grid](int row, int column) {
            return grid->cellRect(row, column).center();
        };
        // Narrow data: a column narrower than the default, still showing all.
        QVERIFY(grid->columnWidth(0) < ResultGrid::defaultColumnWidth);
        QVERIFY(grid->columnWidth(0) > metrics.horizontalAdvance(u"22"_s));
        // A long header: the column is as wide as the header.
        QVERIFY(grid->columnWidth(1) > metrics.horizontalAdvance(u"A_RATHER_LONG_COLUMN_HEADER"_s));
        QCOMPARE(grid->toolTipAt(cellCenter(0, 1)), QString());
        // A long cell: the column stops at the bound, and the cut cell shows
        // its whole text as a tooltip; a cell that fits shows none.
        QCOMPARE(grid->columnWidth(2), ResultGrid::maximumFittedWidth);
        QCOMPARE(grid->toolTipAt(cellCenter(0, 2)), QString::fromStdString(longText));
        QCOMPARE(grid->toolTipAt(cellCenter(1, 2)), QString());

        // Sized once: later rows of the same result leave a width alone.
        ScriptedResult slow = lettered({"A"}, 100000);
        slow.rowDelay = std::chrono::microseconds(200);
        connection->script("slow", slow);
        form->StartFetch("slow", database);
        QTRY_VERIFY(model().fieldName(0) == u"A"_s && model().deliveredRows() > 0);
        QVERIFY(grid->columnWidth(0) < ResultGrid::defaultColumnWidth);
        grid->setColumnWidth(0, 300);
        std::int64_t seen = model().deliveredRows();
        QTRY_VERIFY(model().deliveredRows() > seen);
        QCOMPARE(grid->columnWidth(0), 300);
        form->StopFetch();
    }

    // A large result: the fill ends with every row in the grid.
    void aLargeResultEndsWithAllItsRows() {
        constexpr int total = 140000;
        connection->script("large", lettered({"A"}, total));
        QCOMPARE(fill("large"), QString());
        QCOMPARE(model().rowCount(), total);
        QCOMPARE(cell(total - 1, 0), u"a%1"_s.arg(total));
        QCOMPARE(form->StringGrid1()->cornerText(), u"%1 / %1"_s.arg(total));
    }

    // Rows added below the view repaint none of its cells; rows added
    // where the view shows them are painted.
    void growthRepaintsTheCellsOnlyWhereNewRowsShow_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("painted");
        QTest::newRow("inside the view") << 3 << 6 << true;
        QTest::newRow("below the view") << 1000 << 5000 << false;
    }
    void growthRepaintsTheCellsOnlyWhereNewRowsShow() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, painted);
        form->show();
        (void)model().setHeader({"A", "B"}, {false, false});
        model().setRowCount(from);
        QTRY_COMPARE(model().rowCount(), from);
        QWidget* viewport = form->StringGrid1()->viewport();
        QTRY_VERIFY(viewport->isVisible());
        QTest::qWait(50);
        QScrollBar* scrollBar = form->StringGrid1()->verticalScrollBar();
        int scrollRange = scrollBar->maximum();
        int paints = 0;
        PaintCounter counter(paints);
        viewport->installEventFilter(&counter);
        model().setRowCount(to);
        QTRY_COMPARE(model().rowCount(), to);
        QTest::qWait(50);
        viewport->removeEventFilter(&counter);
        QCOMPARE(paints > 0, painted);
        // Below the view, the scroll bar reaches the new rows.
        QCOMPARE(scrollBar->maximum() > scrollRange, !painted);
    }

    void copiesTheSelectedRange() {
        connection->script("q", lettered({"A", "B", "C"}, 3));
        QCOMPARE(fill("q"), QString());
        ResultGrid* grid = form->StringGrid1();
        grid->selectCells(0, 1, 1, 2);
        QCOMPARE(grid->selectedText(), u"b1\tc1\r\nb2\tc2\r\n"_s);
        grid->setFocus();
        QApplication::clipboard()->clear();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"b1\tc1\r\nb2\tc2\r\n"_s);

        // Whole columns, selected by clicking and shift-clicking their headers.
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, 5));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(header->sectionViewportPosition(1) + 5, 5));
        QCOMPARE(grid->selectedText(), u"A\tB\r\na1\tb1\r\na2\tb2\r\na3\tb3\r\n"_s);
    }
};

QTEST_MAIN(FetchTest)
#include "FetchTest.moc"
