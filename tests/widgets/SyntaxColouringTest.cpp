// Syntax colouring in the main window and the history window: colours land
// on the right characters, follow edits, cost only what is shown, switch
// off from the menu, and never change the text, the undo history or the
// caret status.
#include "SyntaxColouring.h"
#include "Form1Harness.h"
#include "Form4.h"
#include "SqlColouring.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using tarnwick::EditorBytes;
using tarnwick::oracle::SqlColour;
using tarnwick::test::Form1Harness;

namespace {

QAction* action(tarnwick::Form1& form, const char* name) {
    auto* found = form.findChild<QAction*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no action %s", name);
    return found;
}

// Paints the editor now, as the screen would.
void paint(QPlainTextEdit& editor) {
    QCoreApplication::processEvents();
    editor.viewport()->repaint();
    QCoreApplication::processEvents();
}

// One letter per character of a line, from the colours drawn over it:
// '.' plain, K keyword, N number, L literal, C comment, B bind,
// T terminator, X code.
QString coloursOfLine(QPlainTextEdit& editor, int line) {
    static constexpr char Letters[] = ".KNLCBTX";
    const QTextBlock block = editor.document()->findBlockByNumber(line);
    QString mask(block.length() - 1, u'.');
    const unsigned* palette = tarnwick::oracle::sqlPalette();
    for (const QTextEdit::ExtraSelection& selection : editor.extraSelections()) {
        const unsigned rgb = selection.format.foreground().color().rgb() & 0xFFFFFFu;
        char letter = '?';
        for (int kind = 1; kind < tarnwick::oracle::SqlColourCount; ++kind)
            if (palette[kind] == rgb)
                letter = Letters[kind];
        for (int k = selection.cursor.selectionStart(); k < selection.cursor.selectionEnd(); ++k)
            if (k >= block.position() && k - block.position() < mask.size())
                mask[k - block.position()] = QChar::fromLatin1(letter);
    }
    return mask;
}

std::string manyLines(int count, std::string_view line) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace

class SyntaxColouringTest : public QObject {
    Q_OBJECT
private slots:
    void coloursLandOnTheCharacters();
    void editsRecolourWhatFollowsAndOnlyWhatIsShown();
    void menuItemSwitchesBothWindows();
    void colouringChangesOnlyTheDisplay();
    void historyStepsDropTheColoursFirst();
};

void SyntaxColouringTest::coloursLandOnTheCharacters() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    tarnwick::SqlEditor& editor = *form.RichEdit1();
    // Double-byte characters take two bytes but one character: the colours
    // must land on characters, not byte offsets. Half-width katakana and a
    // katakana whose trail byte is '\\' included.
    editor.setPlainText(u"表 = 'ｿﾌﾄ' AND :x -- ソ\n"
                        u"SELECT 10 FROM 受注 /* ソ\n"
                        u"*/ WHERE\n"
                        u"/\n"
                        u"v = v & \"SELECT 1 \""_s);
    paint(editor);
    QCOMPARE(coloursOfLine(editor, 0), u"....LLLLL.KKK.BB.CCCC"_s);
    QCOMPARE(coloursOfLine(editor, 1), u"KKKKKK.NN.KKKK....CCCC"_s);
    QCOMPARE(coloursOfLine(editor, 2), u"CC.KKKKK"_s);
    QCOMPARE(coloursOfLine(editor, 3), u"T"_s);
    QCOMPARE(coloursOfLine(editor, 4), u"XXXXXXXXXKKKKKK.N.X"_s);
}

void SyntaxColouringTest::editsRecolourWhatFollowsAndOnlyWhatIsShown() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    tarnwick::SqlEditor& editor = *form.RichEdit1();
    auto* colouring = editor.findChild<tarnwick::SyntaxColouring*>();
    QVERIFY(colouring);
    const int lines = 5000;
    h.setText(manyLines(lines, "select 1 from dual"));
    paint(editor);
    const QString plain = u"KKKKKK.N.KKKK....."_s;
    const QString comment = u"CCCCCCCCCCCCCCCCCC"_s;
    QCOMPARE(coloursOfLine(editor, 1), plain);
    // Only the lines on screen are coloured.
    QCOMPARE(coloursOfLine(editor, 4000), u".................."_s);

    // An opened block comment runs over what follows, on screen at once,
    // further down when it comes into view.
    QTextCursor cursor(editor.document()->findBlockByNumber(1));
    editor.setTextCursor(cursor);
    QTest::keyClicks(&editor, u"/*"_s);
    paint(editor);
    QCOMPARE(coloursOfLine(editor, 1), u"CC"_s + comment);
    QCOMPARE(coloursOfLine(editor, 5), comment);
    editor.verticalScrollBar()->setValue(3990);
    paint(editor);
    QCOMPARE(coloursOfLine(editor, 4000), comment);

    // Closing it far below leaves the lines above as they are and colours
    // the lines after it as SQL again.
    QTextCursor far(editor.document()->findBlockByNumber(4001));
    editor.setTextCursor(far);
    QTest::keyClicks(&editor, u"*/"_s);
    paint(editor);
    QCOMPARE(coloursOfLine(editor, 4000), comment);
    QCOMPARE(coloursOfLine(editor, 4001), u"CC"_s + plain);
    QCOMPARE(coloursOfLine(editor, 4002), plain);

    // Undoing the first edit brings the SQL back everywhere; a letter typed
    // on the top line afterwards needs no new pass over the whole text.
    editor.undo(); // "*/"
    editor.undo(); // "/*"
    editor.verticalScrollBar()->setValue(0);
    paint(editor);
    QCOMPARE(coloursOfLine(editor, 1), plain);
    editor.verticalScrollBar()->setValue(3990);
    paint(editor);
    QCOMPARE(coloursOfLine(editor, 4000), plain);
    QVERIFY(colouring->validLines() > 4000);
    editor.verticalScrollBar()->setValue(0);
    editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(2)));
    QTest::keyClicks(&editor, u"x "_s);
    paint(editor);
    QCOMPARE(coloursOfLine(editor, 2), u".."_s + plain);
    QVERIFY(colouring->validLines() > 4000);
}

void SyntaxColouringTest::menuItemSwitchesBothWindows() {
    QByteArray settingsWithColours;
    {
        Form1Harness h;
        h.start();
        h.form->close();
        QFile file(h.path(u"Tarnwick.ini"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        settingsWithColours = file.readAll();
    }

    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    tarnwick::SqlEditor& editor = *form.RichEdit1();
    tarnwick::dictionary::Form4& history = *form.Form4();
    history.show();
    QVERIFY(QTest::qWaitForWindowExposed(&history));
    tarnwick::SqlEditor& statement = *history.RichEdit1();
    h.setText("select 1");
    statement.setPlainText(u"select 2"_s);
    paint(editor);
    paint(statement);
    QCOMPARE(coloursOfLine(statement, 0), u"KKKKKK.N"_s);

    QAction* item = action(form, "K1");
    QCOMPARE(item->text(), u"色分け表示(&K)"_s);
    QVERIFY(item->isCheckable() && item->isChecked());
    item->trigger();
    QVERIFY(!item->isChecked());
    paint(editor);
    paint(statement);
    QCOMPARE(coloursOfLine(editor, 0), u"........"_s);
    QCOMPARE(coloursOfLine(statement, 0), u"........"_s);
    // Stays off for what is typed or shown next.
    QTest::keyClicks(&editor, u"from "_s);
    statement.setPlainText(u"select 3"_s);
    paint(editor);
    paint(statement);
    QCOMPARE(coloursOfLine(editor, 0), u"............."_s);
    QCOMPARE(coloursOfLine(statement, 0), u"........"_s);

    item->trigger();
    paint(editor);
    paint(statement);
    QCOMPARE(coloursOfLine(editor, 0), u"KKKK.KKKKKK.N"_s);
    QCOMPARE(coloursOfLine(statement, 0), u"KKKKKK.N"_s);

    // The choice is kept for the session only.
    item->trigger();
    form.close();
    QFile file(h.path(u"Tarnwick.ini"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), settingsWithColours);
}

// The same edits, with colouring on in one window and off in the other,
// leave the same bytes, undo and redo steps, caret and status at every
// step.
void SyntaxColouringTest::colouringChangesOnlyTheDisplay() {
    Form1Harness on;
    Form1Harness off;
    on.start();
    off.start();
    QVERIFY(QTest::qWaitForWindowExposed(on.form.get()));
    QVERIFY(QTest::qWaitForWindowExposed(off.form.get()));
    action(*off.form, "K1")->trigger();

    auto same = [&](const char* step) {
        for (Form1Harness* h : {&on, &off})
            paint(*h->form->RichEdit1());
        QTextDocument* a = on.form->RichEdit1()->document();
        QTextDocument* b = off.form->RichEdit1()->document();
        QVERIFY2(on.text() == off.text(), step);
        QVERIFY2(a->availableUndoSteps() == b->availableUndoSteps(), step);
        QVERIFY2(a->availableRedoSteps() == b->availableRedoSteps(), step);
        QVERIFY2(a->isModified() == b->isModified(), step);
        QVERIFY2(on.selection().start == off.selection().start, step);
        QVERIFY2(on.selection().length == off.selection().length, step);
        QVERIFY2(on.form->statusText() == off.form->statusText(), step);
    };
    auto both = [&](const std::function<void(Form1Harness&)>& edit, const char* step) {
        edit(on);
        edit(off);
        same(step);
    };

    both([](Form1Harness& h) { h.setText(manyLines(300, "SELECT 'a--b' /* c */ FROM t")); },
         "load");
    both([](Form1Harness& h) { h.select(40, 0); }, "caret");
    both(
        [](Form1Harness& h) {
            QTest::keyClicks(h.form->RichEdit1(), u"'x /* "_s);
            QKeyEvent kana(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"ソ"_s);
            QApplication::sendEvent(h.form->RichEdit1(), &kana);
        },
        "type");
    both([](Form1Harness& h) { QTest::keyClick(h.form->RichEdit1(), Qt::Key_Return); },
         "line break");
    QApplication::clipboard()->setText(u"*/ 'q'\n-- r"_s);
    both([](Form1Harness& h) { action(*h.form, "Paste1")->trigger(); }, "paste");
    both([](Form1Harness& h) { action(*h.form, "N8")->trigger(); }, "upper case");
    both([](Form1Harness& h) { h.select(10, 200); }, "selection");
    both([](Form1Harness& h) { action(*h.form, "N12")->trigger(); }, "indent");
    both([](Form1Harness& h) { QTest::keyClick(h.form->RichEdit1(), Qt::Key_Backspace); },
         "backspace");
    for (int k = 0; k < 4; ++k)
        both([](Form1Harness& h) { h.form->RichEdit1()->undo(); }, "undo");
    both([](Form1Harness& h) { h.form->RichEdit1()->redo(); }, "redo");
    both([](Form1Harness& h) { action(*h.form, "K1")->trigger(); }, "switch");
    both([](Form1Harness& h) { QTest::keyClicks(h.form->RichEdit1(), u"x"_s); }, "type again");
}

// A step of the edit history may replace the whole text; the colours, whose
// cursors Qt would move along line by line, are gone before it, whether the
// step comes from the keys or from the right-click menu.
void SyntaxColouringTest::historyStepsDropTheColoursFirst() {
    Form1Harness h;
    tarnwick::Form1& form = h.start();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    tarnwick::SqlEditor& editor = *form.RichEdit1();
    using Step = tarnwick::SqlEditor::HistoryStep;
    const struct {
        const char* path;
        std::function<void(Step)> take;
    } paths[] = {
        {"keys",
         [&](Step step) {
             QTest::keySequence(&editor,
                                step == Step::Undo ? QKeySequence::Undo : QKeySequence::Redo);
         }},
        {"menu",
         [&](Step step) {
             std::unique_ptr<QMenu> menu(editor.contextMenu(QPoint(1, 1)));
             auto* item =
                 menu->findChild<QAction*>(step == Step::Undo ? u"edit-undo"_s : u"edit-redo"_s);
             QVERIFY(item && item->isEnabled());
             item->trigger();
         }},
    };
    int changes = 0;
    int changesUnderColours = 0;
    connect(editor.document(), &QTextDocument::contentsChange, &editor, [&] {
        ++changes;
        if (!editor.extraSelections().isEmpty())
            ++changesUnderColours;
    });
    for (const auto& p : paths) {
        h.setText(manyLines(200, "select 'a' from dual"));
        action(form, "N8")->trigger(); // upper case: one step for the whole text
        const std::string upper = h.text();
        for (Step step : {Step::Undo, Step::Redo}) {
            paint(editor);
            QVERIFY2(!editor.extraSelections().isEmpty(), p.path);
            changes = changesUnderColours = 0;
            p.take(step);
            QVERIFY2(changes > 0, p.path);
            QVERIFY2(changesUnderColours == 0, p.path);
            QVERIFY2((h.text() == upper) == (step == Step::Redo), p.path);
        }
    }
}

QTEST_MAIN(SyntaxColouringTest)
#include "SyntaxColouringTest.moc"
