// The result window filled from real SQLite files through the engine.
#include "Database.h"
#include "EngineChoice.h"
#include "FakeDialogs.h"
#include "FetchController.h"
#include "FetchModel.h"
#include "FillToEnd.h"
#include "Form2.h"
#include "ResultGrid.h"
#include "RowHeader.h"
#include "ScratchDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using namespace tarnwick::oracle;
using namespace tarnwick::oracle::ui;

class FetchSqliteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> scratch;
    std::shared_ptr<Database> database;
    tarnwick::test::FakeDialogs dialogs;
    std::unique_ptr<Form2> form;

    FetchModel& model() { return form->model(); }
    QString cell(int row, int column) { return model().cellText(row, column); }
    QString corner() { return form->StringGrid1()->cornerText(); }
    // Whether the corner label is wide enough for its whole text.
    bool cornerFits() {
        auto* label = form->StringGrid1()->findChild<QLabel*>(u"ProgressCell"_s);
        return label && label->width() >= label->sizeHint().width();
    }

    QString fill(const std::string& statement) {
        return tarnwick::test::fillToEnd(*form, statement, database, 20000);
    }

private slots:
    void init() {
        scratch = std::make_unique<ScratchDatabase>();
        scratch->exec(
            "CREATE TABLE EMP(EMPNO INTEGER, ENAME VARCHAR2(20), HIREDATE DATE, SAL NUMBER(9,2),"
            " PHOTO BLOB);"
            "INSERT INTO EMP VALUES(7369, '鈴木', '1980-12-17 09:30:00', 800.5, x'0102');"
            "INSERT INTO EMP VALUES(7499, NULL, '1981-02-20 00:00:00', NULL, NULL);"
            "INSERT INTO EMP VALUES(7521, 'ｶﾀｶﾅ', NULL, 1250, x'03');"
            "CREATE TABLE N(V INTEGER);"
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 2000)"
            " INSERT INTO N SELECT n FROM c;");
        database = std::make_shared<Database>(
            makeCallLock(),
            std::shared_ptr<EngineConnection>(openEngine(scratch->connectString(), "scott/tiger")));
        dialogs.messages.clear();
        form = std::make_unique<Form2>(nullptr, &dialogs);
    }
    void cleanup() {
        form.reset();
        database.reset();
        scratch.reset();
    }

    void fillsValuesAsTheGridShowsThem() {
        QCOMPARE(fill("SELECT EMPNO, ENAME, HIREDATE, SAL, PHOTO FROM EMP ORDER BY EMPNO"),
                 QString());
        QCOMPARE(model().columnCount(), 5);
        QCOMPARE(model().rowCount(), 3);
        QCOMPARE(model().fieldName(2), u"HIREDATE"_s);
        QCOMPARE(corner(), u"3 / 3"_s);
        const QStringList expected[] = {
            {u"7369"_s, u"鈴木"_s, u"1980/12/17"_s, u"800.5"_s, u"#RAW#"_s},
            {u"7499"_s, u"#null#"_s, u"1981/02/20"_s, u"#null#"_s, u"#RAW#"_s},
            {u"7521"_s, u"ｶﾀｶﾅ"_s, u"#null#"_s, u"1250"_s, u"#RAW#"_s},
        };
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c)
                QCOMPARE(cell(r, c), expected[r][c]);
    }

    void emptyResultAndThenASmallerGrid() {
        QCOMPARE(fill("SELECT V, V * 2 AS W FROM N"), QString());
        QCOMPARE(model().rowCount(), 2000);
        QCOMPARE(cell(1999, 1), u"4000"_s);
        QCOMPARE(fill("SELECT ENAME FROM EMP WHERE EMPNO < 0"), QString());
        QCOMPARE(model().columnCount(), 1);
        QCOMPARE(model().fieldName(0), u"ENAME"_s);
        QCOMPARE(model().rowCount(), 1);
        QCOMPARE(cell(0, 0), QString());
        QCOMPARE(corner(), u"0/0"_s);
    }

    // A sorted cross join spends seconds in its open; the stop ends it at
    // once, leaves an empty grid that says so, and the next fill works on
    // the same connection.
    void stopDuringALongSortedOpenThenANewRun() {
        QCOMPARE(fill("SELECT EMPNO FROM EMP"), QString());
        form->StartFetch("SELECT A.V, B.V FROM N A, N B ORDER BY A.V * 7919 % 2003, B.V DESC",
                         database);
        QTest::qWait(200);
        QCOMPARE(corner(), u"抽出中"_s);
        QElapsedTimer blocked;
        blocked.start();
        form->StopFetch();
        QVERIFY2(blocked.elapsed() < 2000, "the stop waited for the sort");
        QCOMPARE(form->controller().state(), 0);
        // No row of the earlier result passes for the stopped statement's.
        QCOMPARE(model().columnCount(), 0);
        QCOMPARE(corner(), u"抽出中断"_s);
        QCOMPARE(fill("SELECT ENAME FROM EMP WHERE EMPNO = 7369"), QString());
        QCOMPARE(cell(0, 0), u"鈴木"_s);
    }

    // Another program holds the database locked: the fill waits for the
    // lock, and a stop ends that wait at once, not after the busy timeout.
    void stopWhileAnotherProgramHoldsTheLock() {
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(scratch->path().c_str(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        form->StartFetch("SELECT EMPNO FROM EMP", database);
        QTest::qWait(200);
        QCOMPARE(corner(), u"抽出中"_s);
        QElapsedTimer blocked;
        blocked.start();
        form->StopFetch();
        qint64 waited = blocked.elapsed();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY2(waited < 1000, qPrintable(u"the stop waited %1 ms for the lock"_s.arg(waited)));
        QCOMPARE(form->controller().state(), 0);
        QCOMPARE(fill("SELECT ENAME FROM EMP WHERE EMPNO = 7369"), QString());
        QCOMPARE(cell(0, 0), u"鈴木"_s);
    }

    // Closing the window stops the fill and empties the grid (only a new
    // fill shows the window again).
    void closingDuringAFillStopsItAndEmptiesTheGrid() {
        form->StartFetch("SELECT A.V, B.V FROM N A, N B", database);
        QTRY_VERIFY(model().deliveredRows() > 0);
        // The view lays its corner out after the fixed column widens, in the
        // event loop.
        QTRY_VERIFY(cornerFits());
        form->close();
        QCOMPARE(form->controller().state(), 0);
        QCOMPARE(model().rowCount(), 0);
        QCOMPARE(model().columnCount(), 0);
        QCOMPARE(corner(), QString());
        QTest::qWait(50);
        QCOMPARE(model().deliveredRows(), std::int64_t{0});
        // A small result brings the fixed column back to its default width.
        QCOMPARE(fill("SELECT EMPNO FROM EMP"), QString());
        QApplication::processEvents();
        QCOMPARE(form->StringGrid1()->rowHeader()->width(), ResultGrid::defaultColumnWidth);
        QTRY_VERIFY(cornerFits());
    }

    void failedFillShowsTheServerError() {
        QString failure = fill("SELECT NOPE FROM EMP");
        QVERIFY(!failure.isEmpty());
        QVERIFY(form->windowTitle().contains(failure.left(10)));
        // SQLite's message in Japanese, its own words kept.
        QTRY_COMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text,
                 u"結果の抽出に失敗しました。\n列が存在しません（no such column: NOPE）。"_s);
    }
};

QTEST_MAIN(FetchSqliteTest)
#include "FetchSqliteTest.moc"
