// Lines longer than the editor's fold length: held in the widget as blocks of
// bounded size, while the bytes, byte positions, line numbers, copies and
// edits treat each as the one line it is.
#include "CaretStatus.h"
#include "Cp932.h"
#include "EditorBytes.h"
#include "SqlEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>

using namespace Qt::Literals::StringLiterals;
using tarnwick::EditorBytes;
using tarnwick::SqlEditor;

namespace {

constexpr size_t Fold = EditorBytes::FoldLength;

std::string japanese(size_t characters) {
    std::string line;
    const std::string piece = tarnwick::cp932::encode(u"表ソｱ");
    while (line.size() < characters * 5 / 3)
        line += piece;
    return line;
}

// What the widget holds: no block longer than the fold length.
int longestBlock(const SqlEditor& editor) {
    int longest = 0;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

// Blocks of the text that are not continuations.
int realLines(const SqlEditor& editor) {
    int lines = 0;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        lines += EditorBytes::isFold(block) ? 0 : 1;
    return lines;
}

} // namespace

class LongLineTest : public QObject {
    Q_OBJECT
private slots:
    void textPositionsAndLines_data();
    void textPositionsAndLines();
    void editsAcrossTheFold();
    void copyAndPasteAcrossTheFold();
    void wholeTextCommandUndoesToTheSameBytes();
};

void LongLineTest::textPositionsAndLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    const std::string ascii(3 * Fold + 17, 'a');
    const std::string nul(2 * Fold + 1, '\0');
    // Stray lead bytes (no trail byte follows): escaped characters, at
    // every other place, folds among them.
    std::string stray;
    while (stray.size() < 2 * Fold + 5)
        stray += "\x81 ";
    auto row = [](const char* name, const std::string& bytes, int lines) {
        QTest::newRow(name) << QByteArray::fromStdString(bytes) << lines;
    };
    row("ascii one line", ascii, 1);
    row("NUL bytes one line", nul, 1);
    row("Shift-JIS one line", japanese(2 * Fold + 3), 1);
    row("stray lead bytes", stray, 1);
    row("one char over", std::string(Fold + 1, 'b'), 1);
    row("between short lines", "select\r\n" + ascii + "\r\nfrom dual\r\n", 4);
    row("two long lines", ascii + "\r\n" + nul + "\r\n" + "x", 3);
}

void LongLineTest::textPositionsAndLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    const std::string text = bytes.toStdString();
    SqlEditor editor;
    EditorBytes mapped(editor);
    mapped.setText(text);
    QVERIFY(longestBlock(editor) <= static_cast<int>(Fold));
    QCOMPARE(realLines(editor), lines);
    QCOMPARE(mapped.text(), text);
    QVERIFY(!editor.document()->isUndoAvailable());

    // Byte positions map onto the widget and back, across the fold too.
    for (size_t at : {size_t(0), Fold - 1, Fold, Fold + 1, 2 * Fold + 1, text.size()}) {
        at = std::min(at, text.size());
        mapped.setSelection(at, 0);
        const size_t start = mapped.selection().start;
        // A position inside a double-byte character falls to its start.
        QVERIFY2(start == at || start + 1 == at, qPrintable(QString::number(at)));
        mapped.setSelection(0, start);
        QCOMPARE(mapped.selection().length, start);
    }
    // The caret at the end: the line and its column counted from the start
    // of the line, not of the last block.
    mapped.setSelection(text.size(), 0);
    const size_t lastLine = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    const EditorBytes::CaretPlace place = mapped.caretPlace();
    QCOMPARE(place.line, static_cast<size_t>(lines));
    QCOMPARE(place.column, text.size() - lastLine + 1);
}

void LongLineTest::editsAcrossTheFold() {
    SqlEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    EditorBytes mapped(editor);
    std::string text(2 * Fold + 10, 'a');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('0' + i % 10);
    mapped.setText(text);

    // Backspace at a continuation's start removes the character before it;
    // Delete at the end of the block before removes the one after.
    mapped.setSelection(Fold, 0);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    std::string expected = text;
    expected.erase(Fold - 1, 1);
    QCOMPARE(mapped.text(), expected);
    QCOMPARE(mapped.selection().start, Fold - 1);
    // (A byte position at a fold maps to the start of the continuation.)
    QTextCursor end(editor.document()->begin());
    end.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(end);
    QCOMPARE(mapped.selection().start, Fold - 1);
    QTest::keyClick(&editor, Qt::Key_Delete);
    expected.erase(Fold - 1, 1);
    QCOMPARE(mapped.text(), expected);

    // Enter in a continuation makes a real line there.
    mapped.setSelection(Fold + 5, 0);
    QTest::keyClick(&editor, Qt::Key_Return);
    expected.insert(Fold + 5, "\r\n");
    QCOMPARE(mapped.text(), expected);
    QCOMPARE(mapped.caretPlace().line, size_t(2));
    QCOMPARE(mapped.caretPlace().column, size_t(1));
    // One undo step takes the line end and its making a real line back.
    editor.undo();
    expected.erase(Fold + 5, 2);
    QCOMPARE(mapped.text(), expected);
}

void LongLineTest::copyAndPasteAcrossTheFold() {
    SqlEditor editor;
    EditorBytes mapped(editor);
    const std::string text = std::string(Fold, 'a') + std::string(Fold, 'b') + "\r\nc";
    mapped.setText(text);
    mapped.setSelection(Fold - 2, 2 * Fold + 3 - (Fold - 2));
    editor.copy();
    QCOMPARE(QApplication::clipboard()->mimeData()->text(),
             u"aabbbb"_s.replace(u"bbbb"_s, QString(Fold, u'b')) + u"\nc"_s);

    // Lines pasted into a continuation are real lines.
    mapped.setSelection(Fold + 1, 0);
    QApplication::clipboard()->setText(u"x\ny\nz"_s);
    editor.paste();
    std::string expected = text;
    expected.insert(Fold + 1, "x\r\ny\r\nz");
    QCOMPARE(mapped.text(), expected);
    QCOMPARE(realLines(editor), 4);
}

void LongLineTest::wholeTextCommandUndoesToTheSameBytes() {
    SqlEditor editor;
    EditorBytes mapped(editor);
    const std::string text = "x\r\n" + std::string(3 * Fold, 'q') + "\r\n";
    mapped.setText(text);
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    mapped.replaceText(upper);
    QVERIFY(longestBlock(editor) <= static_cast<int>(Fold));
    QCOMPARE(mapped.text(), upper);
    editor.undo();
    QCOMPARE(mapped.text(), text);
    editor.redo();
    QCOMPARE(mapped.text(), upper);
}

QTEST_MAIN(LongLineTest)
#include "LongLineTest.moc"
