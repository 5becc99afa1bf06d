#include "Form1.h"

#include "CaretStatus.h"
#include "CommandGuard.h"
#include "EditBuffer.h"
#include "EditorBytes.h"
#include "FileBytes.h"
#include "FileErrorText.h"
#include "Fonts.h"
#include "Form2.h"
#include "Form3.h"
#include "Form4.h"
#include "RecoveryKeeper.h"
#include "RecoveryStore.h"
#include "SettingsStore.h"
#include "SharedState.h"
#include "SqlColouring.h"
#include "SqlEditor.h"
#include "SqlFile.h"
#include "StatementCommands.h"
#include "SyntaxColouring.h"
#include "TextEncoding.h"
#include "ToolBarMnemonics.h"
#include "UserDialogs.h"
#include "UserPlaces.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick {

namespace {

// The window's outer size, frame included, when first shown.
const QSize OuterSize(654, 528);
// The editor's top edge in the client area, below the tool bar.
constexpr int EditorTop = 30;
// The recovery copy is written this long after the last change.
constexpr std::chrono::milliseconds RecoveryDelay(2000);

// One line of the menu bar's table: an item and its handler, a separator,
// or a menu of further lines.
struct MenuLine {
    enum class Kind { Item, Separator, Menu } kind;
    const char* name; // the object name
    QString caption;
    void (Form1::*handler)();
    std::vector<MenuLine> lines;
    bool hidden;
    bool checked; // an item that shows a check mark, set at first
};

MenuLine item(const char* name, QString caption, void (Form1::*handler)()) {
    return {MenuLine::Kind::Item, name, std::move(caption), handler, {}, false, false};
}

// An item with a check mark, set at first.
MenuLine checkedItem(const char* name, QString caption, void (Form1::*handler)()) {
    MenuLine line = item(name, std::move(caption), handler);
    line.checked = true;
    return line;
}

MenuLine separator(const char* name) {
    return {MenuLine::Kind::Separator, name, {}, nullptr, {}, false, false};
}

MenuLine menu(const char* name, QString caption, std::vector<MenuLine> lines) {
    return {
        MenuLine::Kind::Menu, name, std::move(caption), nullptr, std::move(lines), false, false};
}

// A menu that is there (its items reachable by name) but not shown.
MenuLine hiddenMenu(const char* name, QString caption, std::vector<MenuLine> lines) {
    return {MenuLine::Kind::Menu, name, std::move(caption), nullptr, std::move(lines), true, false};
}

} // namespace

Form1::Form1(SharedState& state, UserDialogs& dialogs, SettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), state_(state), dialogs_(dialogs), settings_(settings),
      dialogFont_(fonts::editorFont()) {
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Tarnwick"_s);
    setFont(fonts::windowFont());
    // The outer size; WindowPlacement takes the frame off once the window
    // manager has added one, and keeps the window on its screen.
    resize(OuterSize);
    new WindowPlacement(*this, nullptr, OuterSize);

    // The tool bar sits at the top of the client area and the editor is
    // placed by FormResize, not by a layout: the client widget lays out the
    // tool bar only.
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolBar = new QToolBar(client);
    toolBar->setObjectName(u"ToolBar1"_s);
    toolBar->setFixedHeight(27);
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setStyleSheet(
        u"QToolBar { border-top: 1px solid palette(mid); border-right: 1px solid palette(mid); "
        "spacing: 0px; padding: 0px; }"_s);
    layout->addWidget(toolBar);
    layout->addStretch();
    setCentralWidget(client);

    editor_ = new SqlEditor(client);
    editor_->setObjectName(u"RichEdit1"_s);
    editor_->setFont(fonts::editorFont());
    bytes_ = new EditorBytes(*editor_);
    new SyntaxColouring(*editor_, &oracle::colourSqlLine, oracle::sqlPalette(),
                        oracle::SqlColourCount);

    status_ = new QLabel(this);
    status_->setObjectName(u"StatusBar1"_s);
    status_->setFont(fonts::editorFont());
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(24);
    statusBar()->addWidget(status_, 1);
    // The character set of the editor's text, at the right end.
    encodingLabel_ = new QLabel(this);
    encodingLabel_->setObjectName(u"EncodingLabel"_s);
    encodingLabel_->setFont(fonts::editorFont());
    encodingLabel_->setContentsMargins(0, 0, 6, 0);
    statusBar()->addPermanentWidget(encodingLabel_);

    buildMenuBar();
    buildToolBar(toolBar);

    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this,
            &Form1::RichEdit1SelectionChange);
    connect(editor_, &QPlainTextEdit::selectionChanged, this, &Form1::RichEdit1SelectionChange);
    editor_->setFocus();

    oracle::LogonSettings logon{state_.ConnectString, state_.UserPassword, state_.LogonChanged};
    form2_ = new oracle::ui::Form2(this, &dialogs_);
    statementCommands_ = std::make_unique<oracle::StatementCommands>(
        state_.oracle, logon, *editor_, dialogs_, this, [this] { form2_->StopFetch(); },
        [this](const std::string& statement, std::shared_ptr<oracle::Database> database) {
            form2_->StartFetch(statement, std::move(database));
        });
    dictionary::DictionaryContext dictionary{state_.oracle, logon, dialogs_, *editor_};
    form3_ = new dictionary::Form3(dictionary, this);
    form4_ = new dictionary::Form4(dictionary, this);

    FormCreate();
}

Form1::~Form1() {
    delete bytes_;
}

QString Form1::statusText() const {
    return status_->text();
}

void Form1::run(Handler handler) {
    runGuarded(dialogs_, this, [this, handler] { (this->*handler)(); });
}

QAction* Form1::addMenuItem(QMenu* menu, const char* name, const QString& caption,
                            Handler handler) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler] { run(handler); });
    else
        action->setEnabled(false);
    return action;
}

QToolButton* Form1::addButton(QToolBar* bar, const char* name, int width, const QString& caption,
                              const QString& hint, Handler handler) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    // Its mnemonic is served by ToolBarMnemonics; a shortcut of the button's
    // own would clash with the menu bar's Alt+R.
    button->setShortcut(QKeySequence());
    button->setToolTip(hint);
    button->setFixedSize(width, 22);
    // Out of the Tab order, but a click takes the focus as usual.
    button->setFocusPolicy(Qt::ClickFocus);
    bar->addWidget(button)->setObjectName(QString::fromLatin1(name) + u"Action"_s);
    if (handler)
        connect(button, &QToolButton::clicked, this, [this, handler] { run(handler); });
    else
        button->setEnabled(false);
    return button;
}

void Form1::buildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(u"MainMenu1"_s);
    const std::vector<MenuLine> menus = {
        menu("File1", u"ﾌｧｲﾙ(&F)"_s,
             {
                 item("Exit1", u"終了(&X)"_s, &Form1::Exit1Click),
             }),
        menu("N3", u"編集(&E)"_s,
             {
                 item("Cut1", u"切り取り(&X)"_s, &Form1::Cut1Click),
                 item("Copy1", u"ｺﾋﾟｰ(&C)"_s, &Form1::Copy1Click),
                 item("Paste1", u"貼り付け(&P)"_s, &Form1::Paste1Click),
                 separator("N9"),
                 item("A1", u"全て選択(&A)"_s, &Form1::A1Click),
                 item("R1", u"選択解除(&R)"_s, &Form1::R1Click),
                 separator("N10"),
                 item("N8", u"大文字に変換(&U)"_s, &Form1::N8Click),
                 item("L1", u"小文字に変換(&L)"_s, &Form1::L1Click),
                 separator("N4"),
                 item("Font1", u"ﾌｫﾝﾄ(&F)..."_s, &Form1::Font1Click),
                 separator("N11"),
                 item("N12", u"行の先頭にタブを挿入(&I)"_s, &Form1::N12Click),
                 item("N13", u"行の先頭のタブを削除(&D)"_s, &Form1::N13Click),
                 separator("N15"),
                 // Kept for the session only: the settings file holds its three values.
                 checkedItem("K1", u"色分け表示(&K)"_s, &Form1::K1Click),
             }),
        menu("T1", u"変換(&L)"_s,
             {
                 item("VisualBasic2", u"SQLの抽出(&R)"_s, &Form1::VisualBasic2Click),
                 separator("N14"),
                 item("VisualBasic3", u"Visual Basicｺｰﾄﾞの表示(&V)"_s, &Form1::VisualBasic3Click),
                 item("CA1", u"C++ｺｰﾄﾞの表示(&C)"_s, &Form1::CA1Click),
                 hiddenMenu(
                     "Ostrand1", u"&Ostrand"_s,
                     {
                         item("Ostrand3", u"Ostrandｺｰﾄﾞの表示(&A)"_s, &Form1::Ostrand3Click),
                         // Extraction removes Ostrand code too.
                         item("Ostrand2", u"Ostrandｺｰﾄﾞの除去(&R)"_s, &Form1::VisualBasic2Click),
                     }),
                 separator("N1"),
                 item("N2", u"変数の設定(&E)..."_s, &Form1::N2Click),
             }),
        menu("B1", u"Oracle(&R)"_s,
             {
                 item("OracleO1", u"ｺﾝﾊﾟｲﾙ(&C)..."_s, &Form1::OracleO1Click),
                 item("R2", u"実行/結果(&R)..."_s, &Form1::R2Click),
                 item("T2", u"ﾃｰﾌﾞﾙﾚｲｱｳﾄ(&T)..."_s, &Form1::T2Click),
                 item("SQLH1", u"SQL実行履歴(&H)..."_s, &Form1::SQLH1Click),
                 separator("N5"),
                 item("N6", u"ﾕｰｻﾞ/ﾊﾟｽﾜｰﾄﾞの設定(&U)..."_s, &Form1::N6Click),
                 item("N7", u"接続文字列の設定(&D)..."_s, &Form1::N7Click),
             }),
        menu("Help1", u"ﾍﾙﾌﾟ(&H)"_s,
             {
                 item("About1", u"ﾊﾞｰｼﾞｮﾝ情報(&I)..."_s, &Form1::About1Click),
             }),
    };
    auto addLines = [this](auto& self, QMenu* into, const MenuLine& line) -> void {
        into->menuAction()->setObjectName(QString::fromLatin1(line.name));
        into->menuAction()->setVisible(!line.hidden);
        for (const MenuLine& sub : line.lines) {
            switch (sub.kind) {
            case MenuLine::Kind::Item:
                if (QAction* action = addMenuItem(into, sub.name, sub.caption, sub.handler);
                    sub.checked) {
                    action->setCheckable(true);
                    action->setChecked(true);
                }
                break;
            case MenuLine::Kind::Separator:
                into->addSeparator()->setObjectName(QString::fromLatin1(sub.name));
                break;
            case MenuLine::Kind::Menu:
                self(self, into->addMenu(sub.caption), sub);
                break;
            }
        }
    };
    for (const MenuLine& line : menus)
        addLines(addLines, bar->addMenu(line.caption), line);
}

void Form1::buildToolBar(QToolBar* bar) {
    auto separator = [bar](const char* name, int width) {
        auto* line = new QFrame(bar);
        line->setObjectName(QString::fromLatin1(name));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedSize(width, 22);
        bar->addWidget(line);
    };
    QList<QAbstractButton*> buttons;
    separator("ToolButton6", 9);
    buttons << addButton(bar, "Button12", 22, u"←"_s, u"行の先頭のﾀﾌﾞを削除する"_s,
                         &Form1::N13Click);
    buttons << addButton(bar, "Button11", 22, u"→"_s, u"行の先頭にﾀﾌﾞを挿入する"_s,
                         &Form1::N12Click);
    buttons << addButton(bar, "Button1", 22, u"↑"_s, u"大文字に変換する"_s, &Form1::N8Click);
    buttons << addButton(bar, "Button10", 22, u"↓"_s, u"小文字に変換する"_s, &Form1::L1Click);
    separator("ToolButton1", 8);
    buttons << addButton(bar, "Button2", 60, u"&SQLのみ"_s, u"コードからＳＱＬを抽出する"_s,
                         &Form1::VisualBasic2Click);
    separator("ToolButton2", 8);
    buttons << addButton(bar, "Button5", 54, u"&VB"_s, u"ＶＢｺｰﾄﾞに変更する"_s,
                         &Form1::VisualBasic3Click);
    buttons << addButton(bar, "Button6", 54, u"&C++"_s, u"C++ｺｰﾄﾞに変更する"_s, &Form1::CA1Click);
    separator("ToolButton3", 8);
    buttons << addButton(bar, "Button3", 68, u"ｺﾝﾊﾟｲﾙ(&O)"_s, u"ＳＱＬ文をﾁｪｯｸする（要：Oracle）"_s,
                         &Form1::OracleO1Click);
    buttons << addButton(bar, "Button8", 80, u"実行/結果(&R)"_s,
                         u"ｱｸｼｮﾝＳＱＬの実行／SELECT文の実行結果を表示（要：Oracle）"_s,
                         &Form1::R2Click);
    buttons << addButton(bar, "Button9", 58, u"ﾃｰﾌﾞﾙ(&T)"_s, u"ﾃｰﾌﾞﾙﾚｲｱｳﾄを表示する(要：Oracle)"_s,
                         &Form1::T2Click);
    buttons << addButton(bar, "Button7", 66, u"SQL履歴(&I)"_s,
                         u"ﾌﾟｰﾙﾊﾞｯﾌｧからＳＱＬを取り出します(要：Oracle)"_s, &Form1::SQLH1Click);
    separator("ToolButton5", 8);
    buttons << addButton(bar, "Button4", 54, u"&Ostrand"_s, u"Ostrandコードに変更する"_s,
                         &Form1::Ostrand3Click);
    bar->findChild<QAction*>(u"Button4Action"_s)->setVisible(false);

    new ToolBarMnemonics(this, buttons);
}

void Form1::FormCreate() {
    std::string buffer;
    TextEncoding encoding;
    if (std::optional<std::string> path = editbuffer::pathFromArguments(state_.arguments)) {
        if (std::optional<std::string> file = filebytes::read(*path)) {
            // SQL*Plus writes the buffer in its client character set; it is
            // written back in the same set.
            encoding = detectEditBufferEncoding(std::getenv("NLS_LANG"), *file);
            buffer = editbuffer::editorTextFromFile(*file);
            state_.EditBufferMode = 1;
            state_.editBufferPath = *path;
            state_.editBufferBytes = std::move(*file);
        }
    } else if (std::optional<std::string> sql = sqlfile::pathFromArguments(state_.arguments)) {
        // A script is read in the set SQL*Plus would run it in, or the one
        // its bytes show; it goes back in that set, all of it.
        if (std::optional<std::string> file = filebytes::read(*sql)) {
            encoding = detectEditBufferEncoding(std::getenv("NLS_LANG"), *file);
            buffer = sqlfile::editorTextFromFile(*file);
            state_.SqlFileMode = true;
            state_.editBufferPath = *sql;
            state_.editBufferBytes = std::move(*file);
        }
    }
    editor_->setEncoding(encoding);
    encodingLabel_->setText(QString::fromUtf8(encoding.name()));
    bytes_->setText(buffer);
    status_->setText(u"1桁 1行"_s);
    settings_.load(state_);

    std::string key = state_.EditBufferMode == 1 || state_.SqlFileMode
                          ? RecoveryStore::bufferKey(state_.editBufferPath)
                          : RecoveryStore::untitledKey(userplaces::workingDirectory());
    recovery_ = new RecoveryKeeper(*editor_, *bytes_, RecoveryStore(state_.recoveryFolder, key),
                                   RecoveryDelay, this);
    recovery_->offer(dialogs_, this);
}

// The editor fills the client area below the tool bar, down to the status
// bar: what the outer size less 8 x 101 is on Windows' frame, whatever frame
// the window manager draws.
void Form1::FormResize() {
    const QWidget* client = centralWidget();
    editor_->setGeometry(0, EditorTop, client->width(), std::max(0, client->height() - EditorTop));
}

bool Form1::FormClose() {
    if (closed_)
        return true;
    // File operations report nothing, except a failed save of the edit
    // buffer or of a .sql file: SQL*Plus would read back the old statement
    // without a word, and a script's changes would be lost.
    if (state_.EditBufferMode == 1 || state_.SqlFileMode) {
        // Lines the user did not edit go back as they were read.
        const std::string& original = state_.editBufferBytes;
        std::string bytes =
            state_.SqlFileMode
                ? sqlfile::savedFile(bytes_->text(), original, editor_->encoding())
                : editbuffer::savedFile(bytes_->text(), original, editor_->encoding());
        // A script left as it was is not rewritten (its time stays); the
        // edit buffer always is, as SQL*Plus expects.
        bool unchanged = state_.SqlFileMode && bytes == original;
        if (std::error_code error =
                unchanged ? std::error_code() : filebytes::write(state_.editBufferPath, bytes)) {
            QString message =
                (state_.SqlFileMode ? u"ファイルを保存できませんでした。"_s
                                    : u"編集バッファを保存できませんでした。"_s) +
                u"ファイルは元の内容のままです。\n%1\n%2"_s.arg(
                    QFile::decodeName(state_.editBufferPath.c_str()), fileErrorText(error));
            if (terminating_) {
                std::cerr << message.toStdString() << std::endl;
            } else if (dialogs_.askYesNo(this, u"エラー"_s,
                                         message + u"\n\nウィンドウを開いたままにしますか？"
                                                   u"（「いいえ」を選ぶと保存せずに閉じます）"_s)) {
                return false;
            }
            saveFailed_ = true;
        }
    }
    // The text is in the buffer, or (no buffer) dropped as the user closes;
    // a text that could not be saved stays in the recovery copy.
    saveFailed_ ? recovery_->keep() : recovery_->discard();
    closed_ = true;
    settings_.save(state_);
    form2_->StopFetch();
    // The program ends with this window: the other windows must not keep
    // it running.
    form2_->hide();
    form3_->hide();
    form4_->hide();
    return true;
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void Form1::closeEvent(QCloseEvent* event) {
    bool closes = true;
    if (terminating_) {
        try {
            FormClose();
        } catch (const std::exception& error) {
            std::cerr << error.what() << std::endl;
        }
    } else {
        runGuarded(dialogs_, this, [this, &closes] { closes = FormClose(); });
    }
    closes ? event->accept() : event->ignore();
}

void Form1::terminate() {
    terminating_ = true;
    close();
    QCoreApplication::exit(exitStatus());
}

void Form1::RichEdit1SelectionChange() {
    size_t selected = editor_->textCursor().hasSelection() ? 1 : 0;
    EditorBytes::CaretPlace place = bytes_->caretPlace();
    status_->setText(QString::fromUtf8(caretStatusText(selected, place.column, place.line)));
}

} // namespace tarnwick
