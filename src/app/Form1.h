#pragma once
// The main window: the SQL editor under the menu bar and the tool bar, the
// status bar along the bottom. Every command is a handler of this window,
// started from a menu item or a tool bar button (both run the same handler)
// and run inside the general error report (CommandGuard).
//
// Creating the window loads the edit buffer and the settings (FormCreate);
// closing it, by Exit or by the window's close button alike, writes them
// back (FormClose). When the edit buffer cannot be written, the user may
// keep the window open (the text is not lost) or close it all the same.
// terminate() (a termination signal) closes without waiting for anyone: a
// failed save goes to standard error and the event loops end at once.
// Thread: user-interface thread.
#include <QFont>
#include <QMainWindow>
#include <memory>
#include <string>

class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace tarnwick {

namespace convert {
struct Conversion;
}
namespace dictionary {
class Form3;
class Form4;
} // namespace dictionary
namespace oracle {
class StatementCommands;
namespace ui {
class Form2;
}
} // namespace oracle
class EditorBytes;
class SettingsStore;
class SqlEditor;
class UserDialogs;
struct SharedState;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    Form1(SharedState& state, UserDialogs& dialogs, SettingsStore& settings,
          QWidget* parent = nullptr);
    ~Form1() override;

    SqlEditor* RichEdit1() const { return editor_; }
    QString statusText() const;

    // Closes the window with no question or message box, and ends every
    // event loop (modal ones included) with exitStatus().
    void terminate();
    // 1 once the edit buffer could not be written at close, else 0.
    int exitStatus() const { return saveFailed_ ? 1 : 0; }

    // Commands.
    void Exit1Click();
    void About1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void A1Click();
    void R1Click();
    void N8Click();
    void L1Click();
    void Font1Click();
    void N12Click();
    void N13Click();
    // Syntax colouring of the editor and of the history window's text box,
    // on or off as the menu item's check mark says.
    void K1Click();
    void VisualBasic2Click();
    void VisualBasic3Click();
    void CA1Click();
    void Ostrand3Click();
    void N2Click();
    void N6Click();
    void N7Click();
    void OracleO1Click();
    void R2Click();
    void T2Click();
    void SQLH1Click();

    oracle::ui::Form2* Form2() const { return form2_; }
    dictionary::Form3* Form3() const { return form3_; }
    dictionary::Form4* Form4() const { return form4_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using Handler = void (Form1::*)();

    void FormCreate();
    void FormResize();
    // False when the user keeps the window open after a failed save.
    bool FormClose();
    void RichEdit1SelectionChange();
    void fitInitialOuterSize();

    void buildMenuBar();
    void buildToolBar(QToolBar* bar);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, Handler handler);
    QToolButton* addButton(QToolBar* bar, const char* name, int width, const QString& caption,
                           const QString& hint, Handler handler);
    void run(Handler handler);

    void applyConversion(const convert::Conversion& result);
    QString askSetting(const QString& caption, const QString& prompt, const std::string& value,
                       bool masked);

    SharedState& state_;
    UserDialogs& dialogs_;
    SettingsStore& settings_;
    SqlEditor* editor_ = nullptr;
    EditorBytes* bytes_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* encodingLabel_ = nullptr;
    oracle::ui::Form2* form2_ = nullptr;
    std::unique_ptr<oracle::StatementCommands> statementCommands_;
    dictionary::Form3* form3_ = nullptr;
    dictionary::Form4* form4_ = nullptr;
    QFont dialogFont_;
    bool closed_ = false;
    bool terminating_ = false;
    bool saveFailed_ = false;
    bool initialSizeFitted_ = false;
};

} // namespace tarnwick
