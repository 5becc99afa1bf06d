#pragma once
// The result window "実行結果": StringGrid1 over the fetch model, filled by
// the fetch worker that StartFetch starts. Created hidden, once, and kept
// until the program ends. Closing it stops a running fill, hides it and
// empties the grid, whose memory goes back to the system (only a new fill
// shows the window again). Its outer size is 647 x 526 once framed, and the
// grid fills its client area (on Windows' frame that is the outer size less
// 8 x 25); shown, it lies wholly on the main window's screen
// (WindowPlacement). A fill that fails leaves the grid's rows as they are,
// says so in the top-left cell ("抽出失敗"), shows the error in a message box
// and keeps it in the caption until the next fill starts; one that reaches
// its memory budget keeps the rows read and says so in a message box.
//
// The main window calls StopFetch() before Execute looks at the editor text
// and when it closes (before any window is destroyed); destroying Form2
// stops a running fill as well.
// Thread: user-interface thread.
#include <QWidget>
#include <memory>
#include <string>

namespace tarnwick {
class UserDialogs;
}

namespace tarnwick::oracle {
class Database;
}

namespace tarnwick::oracle::ui {

class FetchController;
class FetchModel;
class ResultGrid;

class Form2 : public QWidget {
    Q_OBJECT
public:
    // With a parent the form is still a window of its own, kept on the
    // parent's screen. Message boxes go through `dialogs` (the real ones
    // when null).
    explicit Form2(QWidget* parent = nullptr, UserDialogs* dialogs = nullptr);
    ~Form2() override;

    ResultGrid* StringGrid1() const { return grid_; }
    FetchModel& model() const { return *model_; }
    FetchController& controller() const { return *controller_; }

    // Stores the statement (in the session's character set) as FetchStatement, shows the window in
    // front and starts the worker on `database`; returns at once.
    void StartFetch(std::string statement, std::shared_ptr<Database> database);
    void StopFetch();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormResize();
    void FormClose();
    void fillEnded(const QString& failure);
    void budgetReached(qint64 shown, qint64 total, quint64 budget);

    FetchModel* model_ = nullptr;
    FetchController* controller_ = nullptr;
    ResultGrid* grid_ = nullptr;
    std::unique_ptr<UserDialogs> ownDialogs_;
    UserDialogs* dialogs_ = nullptr;
};

} // namespace tarnwick::oracle::ui
