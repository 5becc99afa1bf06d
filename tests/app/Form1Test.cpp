// The main window on the offscreen platform: layout, menus and tool bar,
// focus, mnemonics, editing commands, caret status, settings boxes, and the
// edit buffer and settings written at close.
#include "CommandGuard.h"
#include "Cp932.h"
#include "Fonts.h"
#include "Form1Harness.h"
#include "Form2.h"
#include "Form3.h"
#include "Form4.h"
#include "ProgramOptions.h"
#include "ResultGrid.h"
#include "TableLayout.h"
#include "Translations.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <stdexcept>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using namespace Qt::Literals::StringLiterals;
using tarnwick::test::Form1Harness;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QAction* action(tarnwick::Form1& form, const char* name) {
    auto* found = form.findChild<QAction*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no action %s", name);
    return found;
}

QToolButton* button(tarnwick::Form1& form, const char* name) {
    auto* found = form.findChild<QToolButton*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no button %s", name);
    return found;
}

} // namespace

class Form1Test : public QObject {
    Q_OBJECT
private slots:
    void resizePlacesEditor();
    void otherWindowsSizesButtonsAndScreen();
    void menusAndToolBar();
    void ostrandCommandsHidden();
    void toolBarCommandsGiveFocusBackToEditor();
    void toolBarMnemonics();
    void toolBarMnemonicWinsOverMenuBar();
    void caretStatus();
    void indentRestoresCaret();
    void caseConversionWholeText();
    void fontDialog();
    void selectAllAndDeselect();
    void unencodableTextBecomesQuestionMark();
    void strayLeadByteJoinsTypedText();
    void wholeTextCommandsUndoInOneStep();
    void tabStopsAndPlainTextClipboard();
    void layoutTextLinesUpInLayoutBoxAndEditor();
    void qtTextsInJapanese();
    void settingsBoxes();
    void settingsReadAtStartAndWrittenAtClose();
    void exitAndCloseButtonWriteTheSame_data();
    void exitAndCloseButtonWriteTheSame();
    void otherArgumentsLeaveFilesAlone();
    void onlyRegularBufferIsLoaded();
    void failedBufferSaveIsReported();
    void sqlFileIsWrittenBackAsItIs_data();
    void sqlFileIsWrittenBackAsItIs();
    void errorInCommandIsReported();
};

void Form1Test::resizePlacesEditor() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The editor fills the client area from 30 px below the menu bar down to
    // the status bar, across the whole width: no band on either side, from
    // the first show on.
    QWidget* editor = form.RichEdit1();
    auto editorFillsClientArea = [&] {
        QCOMPARE(editor->geometry().topLeft(), QPoint(0, 30));
        QCOMPARE(editor->mapTo(&form, QPoint(0, 0)).y(),
                 form.menuBar()->geometry().bottom() + 1 + 30);
        QCOMPARE(editor->mapTo(&form, editor->rect().bottomRight()) + QPoint(1, 1),
                 QPoint(form.width(), form.statusBar()->y()));
    };
    editorFillsClientArea();
    QTRY_COMPARE(form.frameGeometry().size(), QSize(654, 528));
    editorFillsClientArea();
    // resize() sets the inner size; the window's outer size includes its frame.
    form.resize(QSize(800, 600) - (form.frameGeometry().size() - form.size()));
    QTRY_COMPARE(form.frameGeometry().size(), QSize(800, 600));
    editorFillsClientArea();
    QVERIFY(editor->height() > 450);
}

// The result, table layout and history windows: their sizes, their title
// bar buttons (the layout and history windows cannot be maximised), and
// wherever they were, shown they lie wholly on the main window's screen.
// (Without a window manager the outer size is the client size.)
void Form1Test::otherWindowsSizesButtonsAndScreen() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    struct Window {
        QWidget* widget;
        QSize outer;
        bool fixed;
    };
    const Window windows[] = {
        {form.Form2(), {647, 526}, false},
        {form.Form3(), {639, 500}, true},
        {form.Form4(), {647, 501}, true},
    };
    const QRect screen = form.screen()->availableGeometry();
    const QPoint offScreen[] = {screen.bottomRight() + QPoint(300, 200), QPoint(-5000, -40),
                                QPoint(screen.right() - 100, screen.top() + 10)};
    for (const Window& w : windows) {
        QCOMPARE(w.widget->frameGeometry().size(), w.outer);
        Qt::WindowFlags flags = w.widget->windowFlags();
        if (w.fixed) {
            QCOMPARE(w.widget->minimumSize(), w.widget->maximumSize());
            // The hints are the whole set of buttons: minimise and close.
            QVERIFY(flags & Qt::CustomizeWindowHint);
            QVERIFY(flags & Qt::WindowMinimizeButtonHint);
            QVERIFY(flags & Qt::WindowCloseButtonHint);
            QVERIFY(!(flags & (Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint)));
        }
        for (QPoint at : offScreen) {
            w.widget->hide();
            w.widget->move(at);
            w.widget->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.widget));
            QVERIFY2(screen.contains(w.widget->frameGeometry()),
                     qPrintable(w.widget->objectName()));
        }
        // A window wholly on the screen stays where the user put it.
        w.widget->move(screen.topLeft() + QPoint(3, 4));
        w.widget->hide();
        w.widget->show();
        QCOMPARE(w.widget->pos(), screen.topLeft() + QPoint(3, 4));
        w.widget->hide();
    }
    tarnwick::oracle::ui::Form2* results = form.Form2();
    results->show();
    QCOMPARE(results->StringGrid1()->geometry(), results->rect());
}

void Form1Test::menusAndToolBar() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.windowTitle(), u"Tarnwick"_s);
    QCOMPARE(action(form, "N12")->text(), u"行の先頭にタブを挿入(&I)"_s);
    QCOMPARE(action(form, "VisualBasic3")->text(), u"Visual Basicｺｰﾄﾞの表示(&V)"_s);
    QCOMPARE(action(form, "N6")->text(), u"ﾕｰｻﾞ/ﾊﾟｽﾜｰﾄﾞの設定(&U)..."_s);
    QToolButton* vb = button(form, "Button5");
    QCOMPARE(vb->text(), u"&VB"_s);
    QCOMPARE(vb->toolTip(), u"ＶＢｺｰﾄﾞに変更する"_s);
    QCOMPARE(vb->size(), QSize(54, 22));
    QCOMPARE(vb->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(button(form, "Button8")->toolTip(),
             u"ｱｸｼｮﾝＳＱＬの実行／SELECT文の実行結果を表示（要：Oracle）"_s);
    QVERIFY(form.RichEdit1()->hasFocus());
    QCOMPARE(form.statusText(), u"1桁 1行"_s);

    h.dialogs.messages.clear();
    action(form, "About1")->trigger();
    QCOMPARE(h.dialogs.messages.size(), 1);
    QCOMPARE(h.dialogs.messages[0].title, u"バージョン情報"_s);
    QCOMPARE(h.dialogs.messages[0].text,
             u"Tarnwick バージョン "_s + QString::fromUtf8(tarnwick::program::versionNumber()));
}

void Form1Test::ostrandCommandsHidden() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(!action(form, "Ostrand1")->isVisible());
    QVERIFY(!button(form, "Button4")->isVisible());
    QVERIFY(button(form, "Button5")->isVisible());
    // The hidden command still works.
    h.setText("select 1");
    action(form, "Ostrand3")->trigger();
    QCOMPARE(h.text(), std::string("print( \r\n\t\"select 1 \"\r\n);\r\n"));
}

void Form1Test::toolBarCommandsGiveFocusBackToEditor() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (const char* name : {"Button12", "Button11", "Button1", "Button10", "Button5", "Button2"}) {
        QToolButton* b = button(form, name);
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY2(form.RichEdit1()->hasFocus(), name);
    }
    QTest::keyClicks(form.RichEdit1(), u"x"_s);
    QTest::keyClick(form.RichEdit1(), Qt::Key_Tab); // types a tab, keeps the focus
    QVERIFY(h.text().find("x\t") != std::string::npos);
    QVERIFY(form.RichEdit1()->hasFocus());
}

void Form1Test::toolBarMnemonics() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    h.setText("select 1");
    QTest::keyClick(form.RichEdit1(), Qt::Key_C, Qt::AltModifier);
    QCOMPARE(h.text(), std::string("wStrSQL  = \"\";\r\nwStrSQL += \"select 1 \";\r\n"));
    QTest::keyClick(form.RichEdit1(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(h.text(), std::string("\r\nselect 1 \r\n"));
    QVERIFY(form.RichEdit1()->hasFocus());
}

void Form1Test::toolBarMnemonicWinsOverMenuBar() {
    // "Oracle(&R)" on the menu bar and "実行/結果(&R)" on the tool bar share
    // Alt+R: the button runs.
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QToolButton* execute = button(form, "Button8");
    execute->setEnabled(true);
    int clicks = 0;
    QObject::connect(execute, &QToolButton::clicked, &form, [&clicks] { ++clicks; });
    QTest::keyClick(form.RichEdit1(), Qt::Key_R, Qt::AltModifier);
    QCOMPARE(clicks, 1);
    QVERIFY(!form.menuBar()->activeAction());

    // A disabled button leaves Alt+R to the menu bar, and no "r" is typed.
    execute->setEnabled(false);
    h.setText("x");
    QTest::keyClick(form.RichEdit1(), Qt::Key_R, Qt::AltModifier);
    QCOMPARE(clicks, 1);
    QCOMPARE(h.text(), std::string("x"));
    QTRY_COMPARE(form.menuBar()->activeAction(), action(form, "B1"));
    // Even an Alt+letter that reaches the editor directly types nothing.
    QKeyEvent altR(QEvent::KeyPress, Qt::Key_R, Qt::AltModifier, u"r"_s);
    QApplication::sendEvent(form.RichEdit1(), &altR);
    QCOMPARE(h.text(), std::string("x"));
}

void Form1Test::caretStatus() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    // Third line: two double-byte characters, then ASCII.
    h.setText("a\r\nb\r\n\x93\xfa\x96\x7bxy");
    h.select(6 + 2, 0);
    QCOMPARE(form.statusText(), u"3桁 3行"_s);
    h.select(6 + 4, 0);
    QCOMPARE(form.statusText(), u"5桁 3行"_s);
    h.select(0, 3);
    QCOMPARE(form.statusText(), u"範囲選択中...."_s);
    QTest::keyClick(form.RichEdit1(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(form.statusText(), u"7桁 3行"_s);
    QTest::keyClick(form.RichEdit1(), Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(form.statusText(), u"範囲選択中...."_s);
}

void Form1Test::indentRestoresCaret() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    h.setText("a\r\nb\r\n");
    h.select(3, 0);
    action(form, "N12")->trigger();
    QCOMPARE(h.text(), std::string("\ta\r\n\tb\r\n\t"));
    QCOMPARE(h.selection().start, 0u);
    action(form, "N13")->trigger();
    QCOMPARE(h.text(), std::string("a\r\nb\r\n"));

    // A selection from the middle of line one into line two.
    h.setText("ab\r\ncd\r\nef");
    h.select(1, 5);
    button(form, "Button11")->click();
    QCOMPARE(h.text(), std::string("ab\r\n\tcd\r\nef"));
    QCOMPARE(h.selection().start, 1u);
    QCOMPARE(h.selection().length, 0u);
}

void Form1Test::caseConversionWholeText() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    h.setText("select '\x83\x5c\xb1' from t");
    h.select(0, 3);
    button(form, "Button1")->click();
    QCOMPARE(h.text(), std::string("SELECT '\x83\x5c\xb1' FROM T"));
    QCOMPARE(h.selection().start, 0u);
    action(form, "L1")->trigger();
    QCOMPARE(h.text(), std::string("select '\x83\x5c\xb1' from t"));
}

void Form1Test::fontDialog() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QFont before = form.RichEdit1()->font();
    h.setText("abcdef");
    h.select(2, 3);
    action(form, "Font1")->trigger(); // cancelled
    QCOMPARE(form.RichEdit1()->font(), before);
    QCOMPARE(h.selection().start, 2u);
    QCOMPARE(h.selection().length, 0u);

    QFont chosen(u"IPAPGothic"_s);
    chosen.setPixelSize(20);
    h.dialogs.fontAnswer = chosen;
    action(form, "Font1")->trigger();
    QCOMPARE(form.RichEdit1()->font().pixelSize(), 20);
    h.dialogs.fontAnswer.reset();
    action(form, "Font1")->trigger(); // cancel keeps the last chosen font
    QCOMPARE(form.RichEdit1()->font().pixelSize(), 20);
}

void Form1Test::selectAllAndDeselect() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    action(form, "A1")->trigger(); // empty text: nothing selected
    QCOMPARE(form.statusText(), u"1桁 1行"_s);
    h.setText("ab\r\n\x93\xfa");
    action(form, "A1")->trigger();
    QCOMPARE(h.selection().start, 0u);
    QCOMPARE(h.selection().length, 6u);
    h.select(1, 3);
    action(form, "R1")->trigger();
    QCOMPARE(h.selection().start, 1u);
    QCOMPARE(h.selection().length, 0u);

    h.select(0, 2);
    action(form, "Copy1")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), u"ab"_s);
    action(form, "Cut1")->trigger();
    QCOMPARE(h.text(), std::string("\r\n\x93\xfa"));
}

void Form1Test::unencodableTextBecomesQuestionMark() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QApplication::clipboard()->setText(u"x😀y€\r\n日"_s);
    action(form, "Paste1")->trigger();
    QCOMPARE(form.RichEdit1()->toPlainText(), u"x?y?\n日"_s);
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, u"😀"_s);
    QApplication::sendEvent(form.RichEdit1(), &typed);
    QCOMPARE(form.RichEdit1()->toPlainText(), u"x?y?\n日?"_s);
    QCOMPARE(h.text(), std::string("x?y?\r\n\x93\xfa?"));
}

void Form1Test::strayLeadByteJoinsTypedText() {
    // A lead byte without its trail byte, then typed text: the screen shows
    // what the bytes 81 41 read back as, and one undo takes both back.
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    h.setText("SELECT \x81\r\nx");
    const QString stray = u"SELECT "_s + QChar(0xF781);
    QCOMPARE(form.RichEdit1()->toPlainText(), stray + u"\nx"_s);
    h.select(8, 0);
    QTest::keyClicks(form.RichEdit1(), u"A"_s);
    QTRY_COMPARE(form.RichEdit1()->toPlainText(), u"SELECT 、\nx"_s);
    QCOMPARE(h.text(), std::string("SELECT \x81\x41\r\nx"));
    QCOMPARE(h.selection().start, 9u);
    QCOMPARE(form.statusText(), u"10桁 1行"_s);
    form.RichEdit1()->undo();
    QCOMPARE(form.RichEdit1()->toPlainText(), stray + u"\nx"_s);

    // Pasting text that holds such a byte joins it the same way.
    QApplication::clipboard()->setText(QString(QChar(0xF781)) + u"A"_s);
    h.select(0, 0);
    action(form, "Paste1")->trigger();
    QTRY_VERIFY(form.RichEdit1()->toPlainText().startsWith(u"、SELECT"_s));
}

void Form1Test::wholeTextCommandsUndoInOneStep() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClicks(form.RichEdit1(), u"\tSelect 1"_s);
    for (const char* command : {"N8", "N12", "N13", "L1", "VisualBasic3", "CA1"}) {
        std::string before = h.text();
        action(form, command)->trigger();
        QVERIFY2(h.text() != before, command);
        form.RichEdit1()->undo();
        QVERIFY2(h.text() == before, command);
        form.RichEdit1()->redo();
        QVERIFY2(h.text() != before, command);
        form.RichEdit1()->undo();
    }
    // The typing before the commands is still there to undo.
    form.RichEdit1()->undo();
    QCOMPARE(h.text(), std::string());
}

void Form1Test::tabStopsAndPlainTextClipboard() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    tarnwick::SqlEditor* editor = form.RichEdit1();
    auto sevenHalfWidth = [editor] {
        return 7 * QFontMetricsF(editor->font()).horizontalAdvance(u' ');
    };
    QCOMPARE(editor->tabStopDistance(), sevenHalfWidth());
    QCOMPARE(editor->tabStopDistance(), 7 * QFontMetricsF(editor->font()).horizontalAdvance(u'x'));
    QFont bigger = editor->font();
    bigger.setPixelSize(20);
    h.dialogs.fontAnswer = bigger;
    action(form, "Font1")->trigger();
    QCOMPARE(editor->tabStopDistance(), sevenHalfWidth());

    h.setText("select\r\n\t1");
    h.select(0, 11);
    for (const char* command : {"Copy1", "Cut1"}) {
        action(form, command)->trigger();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QCOMPARE(data->formats(), QStringList{u"text/plain"_s});
        QCOMPARE(data->text(), u"select\n\t1"_s);
    }
}

// The table layout pads a name with tabs by its length in bytes; pasted into
// the main editor or shown in the layout box, the type text of every line
// starts at the same x, for ASCII and double-byte names alike.
void Form1Test::layoutTextLinesUpInLayoutBoxAndEditor() {
    // The program's fonts, as main() sets them up: a double-byte character
    // is as wide as two half-width ones.
    tarnwick::fonts::registerSubstitutions();
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    form.Form3()->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Form3()));
    const std::u16string names[] = {
        u"A", u"ABCDEF", u"ABCDEFG", u"ABCDEFGHIJKLM", u"ABCDEFGHIJKLMN", u"ABCDEFGHIJKLMNOPQRST",
        u"ｱ", u"社員番", u"社員番1", u"社員番号氏名X", u"社員番号氏名等", u"社員番号氏名等住所電"};
    std::string layout;
    std::vector<size_t> typeStarts;
    for (const std::u16string& name : names) {
        std::string bytes = tarnwick::cp932::encode(name);
        QVERIFY(bytes.size() == 1 || bytes.size() == 6 || bytes.size() == 7 || bytes.size() == 13 ||
                bytes.size() == 14 || bytes.size() == 20);
        size_t lineStart = layout.size();
        tarnwick::dictionary::appendLayoutLine(layout, bytes, "", "NULL", "NUMBER(4)", {});
        typeStarts.push_back(layout.find("NUMBER(4)", lineStart));
    }
    for (tarnwick::SqlEditor* box : {form.Form3()->RichEdit1(), form.RichEdit1()}) {
        // The premise: the box's font is a Japanese fixed-pitch one. Where
        // none is at hand (Wine's offscreen platform has no IPA or MS Gothic)
        // there is nothing to line up.
        const QFontMetricsF metrics(box->font());
        if (metrics.horizontalAdvance(u"社"_s) != 2 * metrics.horizontalAdvance(u"A"_s))
            QSKIP("no Japanese fixed-pitch font here: a double-byte character is not two "
                  "half-width ones wide");
        tarnwick::EditorBytes text(*box);
        text.setText(layout);
        std::vector<int> xs;
        for (size_t start : typeStarts) {
            text.setSelection(start, 0);
            xs.push_back(box->cursorRect().left());
        }
        QString shown;
        for (int x : xs)
            shown += QString::number(x) + u' ';
        QVERIFY2(std::all_of(xs.begin(), xs.end(), [&](int x) { return x == xs.front(); }),
                 qPrintable(box->objectName() + u" in "_s + box->window()->objectName() + u": "_s +
                            shown));
    }
}

void Form1Test::qtTextsInJapanese() {
    tarnwick::installJapaneseTranslations(*QCoreApplication::instance());
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    std::unique_ptr<QMenu> menu(form.RichEdit1()->contextMenu(QPoint(1, 1)));
    QVERIFY2(menu->actions().value(0)->text().startsWith(u"元に戻す"_s),
             qPrintable(menu->actions().value(0)->text()));
}

void Form1Test::settingsBoxes() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    h.dialogs.inputAnswers.enqueue(u"vSql"_s);
    action(form, "N2")->trigger();
    QCOMPARE(h.state.VariableName, std::string("vSql"));
    QCOMPARE(h.dialogs.inputs.last().caption, u"変数名の設定"_s);
    QVERIFY(!h.dialogs.inputs.last().masked);
    QVERIFY(form.RichEdit1()->hasFocus());
    QCOMPARE(h.state.LogonChanged, 0);

    action(form, "N6")->trigger(); // cancelled: value kept, flag set all the same
    QCOMPARE(h.state.UserPassword, std::string("UID/PWD"));
    QCOMPARE(h.state.LogonChanged, 1);
    QVERIFY(h.dialogs.inputs.last().masked);
    QCOMPARE(h.dialogs.inputs.last().prompt, u"書式：ﾕｰｻﾞ/ﾊﾟｽﾜｰﾄﾞ"_s);

    h.state.LogonChanged = 0;
    h.dialogs.inputAnswers.enqueue(u"本番DB"_s);
    action(form, "N7")->trigger();
    QCOMPARE(h.state.ConnectString, std::string("\x96\x7b\x94\xd4"
                                                "DB"));
    QCOMPARE(h.state.LogonChanged, 1);

    // The variable name is used by the generators.
    h.setText("select 1");
    action(form, "VisualBasic3")->trigger();
    QCOMPARE(h.text(), std::string("vSql = \"\"\r\nvSql = vSql & \"select 1 \"\r\n"));
}

void Form1Test::settingsReadAtStartAndWrittenAtClose() {
    Form1Harness h;
    writeFile(h.path(u"Tarnwick.ini"_s), "[Environment]\r\nscott\r\nORCL\r\nvSql\r\n");
    h.credentials.entries["scott@ORCL"] = "tiger";
    tarnwick::Form1& form = h.start();
    QCOMPARE(h.state.UserPassword, std::string("scott/tiger"));
    QCOMPARE(h.state.ConnectString, std::string("ORCL"));
    QCOMPARE(h.state.VariableName, std::string("vSql"));

    h.dialogs.inputAnswers.enqueue(u"adams/wood"_s);
    action(form, "N6")->trigger();
    form.close();
    QCOMPARE(readFile(h.path(u"Tarnwick.ini"_s)),
             QByteArray("[Environment]\r\nadams\r\nORCL\r\nvSql\r\n"));
    QCOMPARE(h.credentials.entries["adams@ORCL"], std::string("wood"));
}

void Form1Test::exitAndCloseButtonWriteTheSame_data() {
    QTest::addColumn<bool>("useExit");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("exit, CR LF") << true << QByteArray("select 1\r\n/\r\n")
                                 << QByteArray("select 1\r\n/\r\n");
    QTest::newRow("close button, CR LF")
        << false << QByteArray("select 1\r\n/\r\n") << QByteArray("select 1\r\n/\r\n");
    QTest::newRow("exit, LF") << true << QByteArray("select\n 1\n/\n")
                              << QByteArray("select\n 1\n/\n");
    QTest::newRow("close button, two bytes") << false << QByteArray("/\n") << QByteArray("\n/\n");
}

void Form1Test::exitAndCloseButtonWriteTheSame() {
    QFETCH(bool, useExit);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    Form1Harness h;
    QString buffer = h.path(u"afiedt.buf"_s);
    writeFile(buffer, file);
    tarnwick::Form1& form = h.start({buffer.toStdString()});
    QCOMPARE(h.state.EditBufferMode, 1);
    if (useExit)
        action(form, "Exit1")->trigger();
    else
        form.close(); // what the window system's close button does
    QVERIFY(!form.isVisible());
    QCOMPARE(readFile(buffer), written);
    QCOMPARE(readFile(h.path(u"Tarnwick.ini"_s)),
             QByteArray("[Environment]\r\nUID\r\nDSN\r\nwStrSQL\r\n"));
    // "UID/PWD" only shows the form of a logon: nothing goes to the keyring.
    QCOMPARE(h.credentials.calls, 0);
}

void Form1Test::otherArgumentsLeaveFilesAlone() {
    for (auto arguments : {std::vector<std::string>{"AFIEDT.BUF"},
                           std::vector<std::string>{"afiedt.buf", "afiedt.buf"}}) {
        Form1Harness h;
        writeFile(h.path(u"AFIEDT.BUF"_s), "x\r\n/\r\n");
        writeFile(h.path(u"afiedt.buf"_s), "y\r\n/\r\n");
        // Where file names fold case (Windows) the two names are one file.
        const QByteArray upper = readFile(h.path(u"AFIEDT.BUF"_s));
        QVERIFY(upper == "x\r\n/\r\n" || upper == "y\r\n/\r\n");
        tarnwick::Form1& form = h.start(arguments);
        QCOMPARE(h.text(), std::string());
        QCOMPARE(h.state.EditBufferMode, 0);
        h.setText("changed");
        form.close();
        QCOMPARE(readFile(h.path(u"AFIEDT.BUF"_s)), upper);
        QCOMPARE(readFile(h.path(u"afiedt.buf"_s)), QByteArray("y\r\n/\r\n"));
    }
}

void Form1Test::onlyRegularBufferIsLoaded() {
    // A FIFO would block the start, /dev/zero would never end.
#if defined(_WIN32)
    QSKIP("Windows has no FIFO or /dev/zero in the file system");
#else
    Form1Harness h;
    QString fifo = h.path(u"afiedt.buf"_s);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QString zero = h.path(u"zero-afiedt.buf"_s);
    QVERIFY(QFile::link(u"/dev/zero"_s, zero));
    for (const QString& path : {fifo, zero}) {
        Form1Harness other;
        tarnwick::Form1& form = other.start({path.toStdString()});
        QCOMPARE(other.state.EditBufferMode, 0);
        QCOMPARE(other.text(), std::string());
        form.close();
        QVERIFY(other.dialogs.messages.isEmpty());
    }
#endif
}

void Form1Test::failedBufferSaveIsReported() {
    // The user may keep the window (the text is not lost) or close anyway.
    for (bool keepOpen : {true, false}) {
        Form1Harness h;
        QVERIFY(QDir().mkpath(h.path(u"gone"_s)));
        QString buffer = h.path(u"gone/afiedt.buf"_s);
        writeFile(buffer, "select 1\r\n/\r\n");
        tarnwick::Form1& form = h.start({buffer.toStdString()});
        QCOMPARE(h.state.EditBufferMode, 1);
        QVERIFY(QDir(h.path(u"gone"_s)).removeRecursively());
        h.setText("select 2");
        h.dialogs.yesNoAnswers.enqueue(keepOpen);
        form.close();
        QVERIFY(h.dialogs.messages.isEmpty());
        QCOMPARE(h.dialogs.questions.size(), 1);
        QCOMPARE(h.dialogs.questions[0].title, u"エラー"_s);
        const QString& text = h.dialogs.questions[0].text;
        QVERIFY(text.startsWith(u"編集バッファを保存できませんでした。"_s));
        QVERIFY(text.contains(buffer));
        QVERIFY(text.contains(u"フォルダが見つかりません。"_s));
        QVERIFY(text.contains(u"ウィンドウを開いたままにしますか"_s));
        QCOMPARE(form.isVisible(), keepOpen);
        QCOMPARE(h.text(), std::string("select 2"));
        QCOMPARE(form.exitStatus(), keepOpen ? 0 : 1);
        if (keepOpen) {
            // Nothing was written yet; once the folder is back, the next
            // close saves the text and asks nothing.
            QVERIFY(!QFile::exists(h.path(u"Tarnwick.ini"_s)));
            QVERIFY(QDir().mkpath(h.path(u"gone"_s)));
            form.close();
            QVERIFY(!form.isVisible());
            QCOMPARE(h.dialogs.questions.size(), 1);
            QCOMPARE(readFile(buffer), QByteArray("select 2\r\n/\r\n"));
            QCOMPARE(form.exitStatus(), 0);
        }
        // The settings are written all the same.
        QCOMPARE(readFile(h.path(u"Tarnwick.ini"_s)),
                 QByteArray("[Environment]\r\nUID\r\nDSN\r\nwStrSQL\r\n"));
    }
    // A .sql file says so in its own words; one left unedited is not
    // written at all, so its vanished folder goes unnoticed.
    for (bool edit : {true, false}) {
        Form1Harness h;
        QVERIFY(QDir().mkpath(h.path(u"gone"_s)));
        QString script = h.path(u"gone/q.sql"_s);
        writeFile(script, "select 1\r\n");
        tarnwick::Form1& form = h.start({script.toStdString()});
        QVERIFY(QDir(h.path(u"gone"_s)).removeRecursively());
        if (edit)
            h.setText("select 2");
        h.dialogs.yesNoAnswers.enqueue(false);
        form.close();
        QVERIFY(!form.isVisible());
        QCOMPARE(h.dialogs.questions.size(), edit ? 1 : 0);
        if (edit) {
            QVERIFY(h.dialogs.questions[0].text.startsWith(
                u"ファイルを保存できませんでした。ファイルは元の内容のままです。"_s));
            QVERIFY(h.dialogs.questions[0].text.contains(script));
        }
        QCOMPARE(form.exitStatus(), edit ? 1 : 0);
    }
}

// A .sql file opened from the file manager: read in its own set and line
// ends, written back whole, its "/" line neither added nor removed, the
// bytes of every line not edited as they were.
void Form1Test::sqlFileIsWrittenBackAsItIs_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("line");   // the line replaced (empty: no edit)
    QTest::addColumn<QByteArray>("edited"); // its new text
    QTest::addColumn<QByteArray>("written");
    // Shift-JIS, CR LF, the NEC and IBM codes of two characters, no last line end.
    const QByteArray sjis("-- \x87\x90\xED\x40\r\nselect '\x93\xfa'\r\nfrom dual\r\n/\r\nexit");
    QTest::newRow("sjis crlf, unedited") << sjis << QByteArray() << QByteArray() << sjis;
    QTest::newRow("sjis crlf, one line edited")
        << sjis << QByteArray("from dual") << QByteArray("from t")
        << QByteArray("-- \x87\x90\xED\x40\r\nselect '\x93\xfa'\r\nfrom t\r\n/\r\nexit");
    QTest::newRow("utf-8 lf, slash line last")
        << QByteArray("select '\xE6\x97\xA5'\nfrom dual\n/\n")
        << QByteArray("select '\xE6\x97\xA5'") << QByteArray("select 1")
        << QByteArray("select 1\nfrom dual\n/\n");
}

void Form1Test::sqlFileIsWrittenBackAsItIs() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, edited);
    QFETCH(QByteArray, written);
    Form1Harness h;
    QString script = h.path(u"report.SQL"_s);
    writeFile(script, file);
    tarnwick::Form1& form = h.start({script.toStdString()});
    QVERIFY(h.state.SqlFileMode);
    QCOMPARE(h.state.EditBufferMode, 0);
    if (!line.isEmpty()) {
        std::string text = h.text();
        size_t at = text.find(line.toStdString());
        QVERIFY(at != std::string::npos);
        h.setText(text.replace(at, line.size(), edited.toStdString()));
    }
    form.close();
    QVERIFY(!form.isVisible());
    QCOMPARE(readFile(script), written);
    QVERIFY(h.dialogs.questions.isEmpty());
}

void Form1Test::errorInCommandIsReported() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    int after = 0;
    tarnwick::runGuarded(h.dialogs, &form, [] { throw std::runtime_error("ディスクが一杯です"); });
    tarnwick::runGuarded(h.dialogs, &form, [&after] { ++after; });
    QCOMPARE(h.dialogs.messages.size(), 1);
    QCOMPARE(h.dialogs.messages[0].title, u"Tarnwick"_s);
    QCOMPARE(h.dialogs.messages[0].text, u"ディスクが一杯です"_s);
    QCOMPARE(after, 1);
}

QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
