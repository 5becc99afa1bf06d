#pragma once
// The main window: the SQL editor under the menu bar and the tool bar, the
// status bar along the bottom. Every command is a handler of this window,
// started from a menu item or a tool bar button (both run the same handler)
// and run inside the general error report (CommandGuard).
//
// Creating the window loads the edit buffer and the settings (FormCreate);
// closing it, by Exit or by the window's close button alike, writes them
// back (FormClose). While the text is modified a recovery copy of it is
// kept (RecoveryKeeper): offered at the next start after a crash, removed
// by a normal close. When the edit buffer cannot be written, the user may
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
class RecoveryKeeper;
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

    // Commands, named after their menu items; beside each, its menu caption
    // and what it does.
    void Exit1Click();        // 終了: closes the window (settings and edit buffer saved)
    void About1Click();       // ﾊﾞｰｼﾞｮﾝ情報: the version box
    void Cut1Click();         // 切り取り: cut to the clipboard
    void Copy1Click();        // ｺﾋﾟｰ: copy to the clipboard
    void Paste1Click();       // 貼り付け: paste from the clipboard
    void A1Click();           // 全て選択: select all
    void R1Click();           // 選択解除: clear the selection
    void N8Click();           // 大文字に変換: ASCII letters to upper case
    void L1Click();           // 小文字に変換: ASCII letters to lower case
    void Font1Click();        // ﾌｫﾝﾄ: the editor font
    void N12Click();          // 行の先頭にタブを挿入: indent lines by a tab
    void N13Click();          // 行の先頭のタブを削除: remove a tab from line starts
    void VisualBasic2Click(); // SQLの抽出 (also Ostrandｺｰﾄﾞの除去): program code to
                              // bare SQL; removes Ostrand code as well
    void VisualBasic3Click(); // Visual Basicｺｰﾄﾞの表示: SQL to Visual Basic code
    void CA1Click();          // C++ｺｰﾄﾞの表示: SQL to C++ code
    void Ostrand3Click();     // Ostrandｺｰﾄﾞの表示: SQL to Ostrand code
    void N2Click();           // 変数の設定: the variable name the code builds
    void N6Click();           // ﾕｰｻﾞ/ﾊﾟｽﾜｰﾄﾞの設定: the logon text
    void N7Click();           // 接続文字列の設定: the connect string
    void OracleO1Click();     // ｺﾝﾊﾟｲﾙ: check the statement on the database
    void R2Click();           // 実行/結果: run it; a query's rows in the result window
    void T2Click();           // ﾃｰﾌﾞﾙﾚｲｱｳﾄ: the table layout window
    void SQLH1Click();        // SQL実行履歴: the SQL history window
    void K1Click();           // 色分け表示: syntax colouring of the editor and of the
                              // history window's text box, on or off as the check says

    oracle::ui::Form2* Form2() const { return form2_; }
    dictionary::Form3* Form3() const { return form3_; }
    dictionary::Form4* Form4() const { return form4_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using Handler = void (Form1::*)();

    void FormCreate();
    void FormResize();
    // False when the user keeps the window open after a failed save.
    bool FormClose();
    void RichEdit1SelectionChange();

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
    RecoveryKeeper* recovery_ = nullptr;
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
};

} // namespace tarnwick
