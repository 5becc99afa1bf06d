// Editor responsiveness on large CP932 texts, measured on a shown main window
// (offscreen platform, test fakes for dialogs and credentials):
//
// 1. Whole-text commands (upper case; indent with no selection) on 1 MB and
//    10 MB of SQL with double-byte characters and half-width katakana. The
//    command runs through its menu action, so the time is the real path:
//    EditorBytes::text() -> transform -> EditorBytes::replaceText() (one
//    undoable step) plus what the handler does around it. It is set against
//    a bare setPlainText() of the result, given as a QString made
//    beforehand, which keeps no undo: the least any command that replaces
//    the whole text can cost. Goal: command / setPlainText <= 1.5.
//    Then what that undo step holds in memory on 10 MB: heap in use after
//    the command, less heap in use before it (the text keeps its size).
//    The window colours its text (SyntaxColouring) throughout; the bare
//    setPlainText runs with the colouring switched off.
// 2. The caret status update with the caret on the last line of 10 MB:
//    caretPlace() + caretStatusText() + setting the status label. Goal: < 1 ms.
// 3. With colouring on: opening a 10 MB text (EditorBytes::setText, as the
//    edit buffer is loaded) against the bare setPlainText with colouring off,
//    goal <= 1.5; typing one character at the end and in the middle of the
//    10 MB text, the event loop drained after each key (the repaint with its
//    colouring included), goal <= 5 ms per key. For reference also a quote
//    typed in the middle, which changes the colours of all that follows.
// 4. Opening and closing a 10 MB edit buffer as the program does when SQL*Plus
//    starts it: a window made with the buffer's path as its argument (read,
//    decoded, set in the editor, shown, the event loop drained until the
//    first paint is done), then closed (text read back, encoded, written,
//    the window destroyed as the program ends).
//    Four buffers: 10 MB of NUL bytes in one line, of 'a' in one line, of
//    Shift-JIS Japanese in one line, and SQL in lines of 60 to 80 bytes.
//    Goals: open <= 2 s, close <= 1 s; the file written back must hold the
//    bytes read.
//
// Usage: bench_editor [REPETITIONS [typing|oneline [CASE]]]   (default 7;
//        medians are reported; "typing": part 3 only; "oneline": part 4
//        only, CASE a part of a buffer's name to measure that one alone)
#include "CaretStatus.h"
#include "EditBuffer.h"
#include "EditorBytes.h"
#include "FileBytes.h"
#include "Form1Harness.h"
#include "SqlEditor.h"
#include "SyntaxColouring.h"
#include "TextCommands.h"

#include "AllocatorTuning.h"
#include <QAction>

#include <QApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using tarnwick::EditorBytes;
using tarnwick::test::Form1Harness;
namespace textcommands = tarnwick::textcommands;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Lets the event loop run everything the last change left for later (see
// the note at measureCommand). Two passes: painting can post more updates.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// SQL in CP932, CR LF line ends, lines of 60 to 80 bytes, no line break at the
// end (so the last line holds text). The pieces mix ASCII with double-byte
// characters, among them ones whose second byte is '\\' (ソ 表 能 予) or an
// ASCII letter (katakana), and half-width katakana.
std::string makeSqlText(size_t size) {
    const char16_t* pieces[] = {
        u"SELECT ",
        u"顧客.顧客名, ",
        u"t.ｶﾅ名称, ",
        u"FROM 受注明細 m ",
        u"WHERE ",
        u"m.区分 = 'ｿﾌﾄ' ",
        u"AND 表示 = '予定' ",
        u"-- 集計表を出力 ",
        u"c.customer_id, ",
        u"ORDER BY 番号 ",
        u"UPDATE 在庫 ",
        u"SET 金額 = 0 ",
        u"INSERT INTO ﾃｰﾌﾞﾙ ",
        u"'ソース能力' ",
        u"sum(qty) AS 数量 ",
        u"データベース ",
        u"JOIN テーブル x ",
        u"ON x.id = m.id ",
        u"ﾋﾞｭｰ ",
        u"nvl(a.price,0) ",
        u"GROUP BY 部門 ",
        u"'ｱｲｳｴｵ' ",
        u"\t",
        u"カラム値 ",
    };
    std::vector<std::string> bytes;
    for (const char16_t* piece : pieces)
        bytes.push_back(EditorBytes::fromWidgetText(QStringView(piece)));

    std::string text;
    text.reserve(size + 100);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    while (text.size() < size) {
        if (!text.empty())
            text += "\r\n";
        size_t target = 60 + next() % 21;
        std::string line;
        for (int misses = 0; line.size() < target && misses < 8;) {
            const std::string& piece = bytes[next() % bytes.size()];
            if (line.size() + piece.size() <= 80)
                line += piece;
            else
                ++misses;
        }
        line.append(line.size() < 60 ? 60 - line.size() : 0, ' ');
        text += line;
    }
    return text;
}

struct CommandFigures {
    double command = 0;
    double plain = 0;
    double commandUncoloured = -1; // the command with colours off, for reference
};

// One command against a bare setPlainText, on the same window and the same
// starting state: before every timed run the editor is given the original
// text (an equally large existing text to replace, caret at the start) and
// the event loop is drained, untimed.
//
// QPlainTextEdit does much of its work lazily, so each timed run ends with a
// drained event loop, in both cases alike. setPlainText() itself builds the
// document's blocks and walks them once to reset their line counts (the
// plain-text layout then counts one line per block without laying them out);
// it lays out only the blocks it must measure for the scroll bars (the last
// page). The blocks on screen are laid out (shaped) when the viewport is
// painted, which happens in the event loop after the update the document
// change posted; the horizontal scroll range grows only as blocks get laid
// out. The caret status handler, run by cursorPositionChanged, is part of
// both runs as well.
CommandFigures measureCommand(Form1Harness& harness, const char* actionName,
                              const std::function<std::string(std::string_view)>& transform,
                              const std::string& original, int repetitions,
                              const tarnwick::TextEncoding& encoding) {
    tarnwick::SqlEditor& editor = *harness.form->RichEdit1();
    editor.setEncoding(encoding);
    QAction* action = harness.form->findChild<QAction*>(QString::fromLatin1(actionName));
    if (!action)
        qFatal("no action %s", actionName);

    const QString before = EditorBytes::toWidgetText(original, encoding);
    const std::string expected = transform(original);
    const QString after = EditorBytes::toWidgetText(expected, encoding);

    auto* colouring = editor.findChild<tarnwick::SyntaxColouring*>();
    if (!colouring)
        qFatal("no colouring");
    auto reset = [&] {
        colouring->setEnabled(true);
        editor.setPlainText(before);
        editor.setFocus();
        settle();
    };

    // The steps of the command, timed one by one, to show where time goes.
    struct Step {
        const char* name;
        std::vector<double> ms;
    };
    std::vector<Step> steps = {{"selection()", {}},      {"toPlainText()", {}},
                               {"fromWidgetText()", {}}, {"transform", {}},
                               {"replaceText()", {}},    {"setSelection(0, 0)", {}},
                               {"event loop after", {}}};
    const bool withSelection = std::string_view(actionName) != "N8";

    std::vector<double> commandMs, plainMs, uncolouredMs;
    for (int i = 0; i < repetitions; ++i) {
        reset();
        auto start = Clock::now();
        action->trigger();
        settle();
        commandMs.push_back(msSince(start));
        if (harness.text() != expected)
            qFatal("%s gave an unexpected text", actionName);

        reset();
        colouring->setEnabled(false);
        settle();
        start = Clock::now();
        action->trigger();
        settle();
        uncolouredMs.push_back(msSince(start));

        reset();
        colouring->setEnabled(false);
        settle();
        start = Clock::now();
        editor.setPlainText(after);
        settle();
        plainMs.push_back(msSince(start));

        reset();
        EditorBytes bytes(editor);
        size_t s = 0;
        auto t = Clock::now();
        auto lap = [&t, &steps, &s] {
            steps[s++].ms.push_back(msSince(t));
            t = Clock::now();
        };
        EditorBytes::Selection selection;
        if (withSelection) {
            selection = bytes.selection();
            lap();
        } else {
            ++s;
        }
        QString widget = editor.toPlainText();
        lap();
        std::string text = EditorBytes::fromWidgetText(widget, encoding);
        lap();
        std::string result = transform(text);
        lap();
        bytes.replaceText(result);
        lap();
        if (withSelection) {
            bytes.setSelection(selection.length ? selection.start : 0, 0);
            lap();
        } else {
            ++s;
        }
        settle();
        lap();
    }

    CommandFigures figures{median(commandMs), median(plainMs), median(uncolouredMs)};
    std::printf("    steps (median ms):");
    double sum = 0;
    for (const Step& step : steps) {
        if (step.ms.empty())
            continue;
        double m = median(step.ms);
        sum += m;
        std::printf(" %s %.1f;", step.name, m);
    }
    std::printf(" sum %.1f\n", sum);
    return figures;
}

void reportCommand(const char* what, const char* size, const CommandFigures& f) {
    double ratio = f.command / f.plain;
    std::printf("%-28s %-6s command %8.1f ms  bare setPlainText %8.1f ms  ratio %.2f  "
                "(goal <= 1.50)  %s\n",
                what, size, f.command, f.plain, ratio, ratio <= 1.5 ? "PASS" : "MISS");
    if (f.commandUncoloured >= 0)
        std::printf("    (info) the same command with colours off: %.1f ms, ratio %.2f\n",
                    f.commandUncoloured, f.commandUncoloured / f.plain);
    std::fflush(stdout);
}

// The caret status handler's work, as the window does it on every caret move.
void updateStatus(tarnwick::SqlEditor& editor, EditorBytes& bytes, QLabel& status) {
    size_t selected = editor.textCursor().hasSelection() ? 1 : 0;
    EditorBytes::CaretPlace place = bytes.caretPlace();
    status.setText(
        QString::fromUtf8(tarnwick::caretStatusText(selected, place.column, place.line)));
}

void measureCaretStatus(Form1Harness& harness, const std::string& text, int updates) {
    tarnwick::SqlEditor& editor = *harness.form->RichEdit1();
    auto* status = harness.form->findChild<QLabel*>(u"StatusBar1"_s);
    if (!status)
        qFatal("no status label");
    harness.setText(text);
    QTextCursor cursor = editor.textCursor();
    cursor.movePosition(QTextCursor::End);
    editor.setTextCursor(cursor);
    settle();
    EditorBytes bytes(editor);

    // The caret steps between the last two places of the last line, with the
    // editor's signals held back while it moves, so the window's own handler
    // does not run first: every timed update then really changes the label
    // (QLabel skips a setText of the text it already shows).
    const int end = cursor.position();
    std::vector<double> us;
    us.reserve(updates);
    for (int i = 0; i < updates; ++i) {
        {
            QSignalBlocker block(editor);
            cursor.setPosition(end - i % 2);
            editor.setTextCursor(cursor);
        }
        auto start = Clock::now();
        updateStatus(editor, bytes, *status);
        us.push_back(msSince(start) * 1000);
    }
    double med = median(us);
    double max = *std::max_element(us.begin(), us.end());
    std::printf("caret status, last line, 10 MB: median %.1f us  (goal < 1000 us)  %s\n", med,
                med < 1000 ? "PASS" : "MISS");
    std::printf("caret status, last line, 10 MB: max    %.1f us  (goal < 1000 us)  %s\n", max,
                max < 1000 ? "PASS" : "MISS");
    std::printf("    label now \"%s\", %d updates\n", status->text().toStdString().c_str(),
                updates);

    // For reference: a whole caret move on that line as the user makes it,
    // the window's handler included and the event loop drained (repaint).
    std::vector<double> moveUs;
    for (int i = 0; i < 200; ++i) {
        auto start = Clock::now();
        cursor.setPosition(end - i % 2);
        editor.setTextCursor(cursor);
        settle();
        moveUs.push_back(msSince(start) * 1000);
    }
    std::printf("    (info) caret move + handler + repaint, last line: median %.1f us, max %.1f "
                "us\n",
                median(moveUs), *std::max_element(moveUs.begin(), moveUs.end()));
}

size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap held by the undo step of one whole-text command on `text`.
void measureUndoMemory(Form1Harness& harness, const std::string& text) {
    tarnwick::SqlEditor& editor = *harness.form->RichEdit1();
    QAction* action = harness.form->findChild<QAction*>(u"N8"_s);
    harness.setText(text);
    action->trigger();
    settle();
    editor.undo();
    settle();
    if (harness.text() != text)
        qFatal("undo did not give the text back");

    // Upper case keeps the text's size, so what the heap grows by is what
    // the undo step holds (the old text and the record of the change).
    harness.setText(text);
    settle();
    size_t before = heapInUse();
    action->trigger();
    settle();
    double grown = double(heapInUse()) - double(before);
    std::printf("undo step of upper case, 10 MB: %.1f MB of heap (%.2f bytes per text byte)\n",
                grown / 1e6, grown / double(text.size()));
}

// Opening a text with colouring on, against a bare setPlainText without.
void measureOpen(Form1Harness& harness, const std::string& text, int repetitions) {
    tarnwick::SqlEditor& editor = *harness.form->RichEdit1();
    auto* colouring = editor.findChild<tarnwick::SyntaxColouring*>();
    const QString widgetText = EditorBytes::toWidgetText(text);
    std::vector<double> openMs, plainMs;
    for (int i = 0; i < repetitions; ++i) {
        colouring->setEnabled(true);
        harness.setText("");
        settle();
        auto start = Clock::now();
        harness.setText(text);
        settle();
        openMs.push_back(msSince(start));

        colouring->setEnabled(false);
        editor.setPlainText(QString());
        settle();
        start = Clock::now();
        editor.setPlainText(widgetText);
        settle();
        plainMs.push_back(msSince(start));
    }
    colouring->setEnabled(true);
    CommandFigures figures{median(openMs), median(plainMs)};
    reportCommand("open, colours on", "10MB", figures);
}

// Keys typed at one place of the 10 MB text, each followed by a drained
// event loop (the repaint and its colouring).
void measureTyping(Form1Harness& harness, const std::string& text, const char* where, bool middle,
                   const QString& key, int keys, bool goal, bool colours = true) {
    tarnwick::SqlEditor& editor = *harness.form->RichEdit1();
    editor.findChild<tarnwick::SyntaxColouring*>()->setEnabled(colours);
    harness.setText(text);
    settle();
    QTextCursor cursor(editor.document());
    if (middle) {
        cursor = QTextCursor(editor.document()->findBlockByNumber(editor.blockCount() / 2));
        cursor.movePosition(QTextCursor::NextWord);
    } else {
        cursor.movePosition(QTextCursor::End);
    }
    auto start = Clock::now();
    editor.setTextCursor(cursor);
    editor.ensureCursorVisible();
    settle();
    const double jump = msSince(start);

    std::vector<double> ms;
    for (int i = 0; i < keys; ++i) {
        start = Clock::now();
        QTest::keyClicks(&editor, key);
        settle();
        ms.push_back(msSince(start));
    }
    const double med = median(ms);
    const double max = *std::max_element(ms.begin(), ms.end());
    if (!colours)
        std::printf("    (info) the same with colours off: median %.2f ms, max %.2f ms per key\n",
                    med, max);
    else if (goal)
        std::printf(
            "typing \"%s\" %-14s 10MB: median %.2f ms, max %.2f ms per key  (goal <= 5 ms)  "
            "%s\n",
            qPrintable(key), where, med, max, med <= 5 ? "PASS" : "MISS");
    else
        std::printf("    (info) typing \"%s\" %s, 10 MB: median %.2f ms, max %.2f ms per key\n",
                    qPrintable(key), where, med, max);
    if (colours)
        std::printf("    (info) moving there first: %.1f ms\n", jump);
    editor.findChild<tarnwick::SyntaxColouring*>()->setEnabled(true);
}

// One edit buffer opened and closed as SQL*Plus has the program do it.
struct OpenClose {
    double open = 0;
    double close = 0;
};

OpenClose openAndClose(const std::string& fileBytes) {
    Form1Harness harness;
    const std::string path = harness.path(u"afiedt.buf"_s).toStdString();
    if (tarnwick::filebytes::write(path, fileBytes))
        qFatal("cannot write %s", path.c_str());
    const std::string expected = tarnwick::editbuffer::fileFromEditorText(
        tarnwick::editbuffer::editorTextFromFile(fileBytes));
    OpenClose figures;
    auto start = Clock::now();
    harness.start({path});
    if (!QTest::qWaitForWindowExposed(harness.form.get()))
        qFatal("window not exposed");
    settle();
    figures.open = msSince(start);

    start = Clock::now();
    harness.form->close();
    settle();
    harness.form.reset(); // the program ends with its window
    figures.close = msSince(start);
    if (tarnwick::filebytes::read(path) != expected)
        qFatal("the buffer written back differs from the one read");
    return figures;
}

void measureOneLine(int repetitions, std::string_view only = {}) {
    const size_t size = 10 * 1000 * 1000;
    // Shift-JIS Japanese with no line break: the SQL text with its line ends
    // turned into spaces.
    std::string japanese = makeSqlText(size);
    for (size_t at = japanese.find("\r\n"); at != std::string::npos; at = japanese.find("\r\n", at))
        japanese.replace(at, 2, "  ");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"NUL bytes, one line", std::string(size, '\0')},
        {"'a', one line", std::string(size, 'a')},
        {"Shift-JIS, one line", japanese},
        {"SQL in lines", makeSqlText(size)},
    };
    for (const auto& c : cases) {
        if (std::string_view(c.name).find(only) == std::string_view::npos)
            continue;
        // SQL*Plus writes LF line ends and a last "/" line.
        std::string file = c.text;
        for (size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at))
            file.erase(at, 1);
        file += "\n/\n";
        std::vector<double> open, close;
        for (int i = 0; i < repetitions; ++i) {
            OpenClose f = openAndClose(file);
            open.push_back(f.open);
            close.push_back(f.close);
        }
        const double o = median(open);
        const double cl = median(close);
        std::printf("edit buffer 10MB, %-20s open %7.1f ms (goal <= 2000) %s   close %7.1f ms "
                    "(goal <= 1000) %s\n",
                    c.name, o, o <= 2000 ? "PASS" : "MISS", cl, cl <= 1000 ? "PASS" : "MISS");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The program's own start-up does the same (see main.cpp).
    tarnwick::tuneAllocatorForLargeTexts();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // "typing" as a second argument measures opening and typing only.
    const bool typingOnly = argc > 2 && std::string_view(argv[2]) == "typing";
    const bool oneLineOnly = argc > 2 && std::string_view(argv[2]) == "oneline";

    Form1Harness harness;
    harness.start();
    if (!QTest::qWaitForWindowExposed(harness.form.get()))
        qFatal("window not exposed");
    settle();

    std::printf("bench_editor: Qt %s, platform %s, %d repetitions, medians\n", qVersion(),
                qPrintable(QGuiApplication::platformName()), repetitions);

    if (oneLineOnly) {
        measureOneLine(repetitions, argc > 3 ? argv[3] : "");
        return 0;
    }

    std::string large;
    for (size_t megabytes : {1, 10}) {
        if (typingOnly) {
            large = makeSqlText(10 * 1000 * 1000);
            break;
        }
        std::string text = makeSqlText(megabytes * 1000 * 1000);
        size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
        std::printf("text %zu MB: %zu bytes, %zu lines, %zu characters in the editor\n", megabytes,
                    text.size(), lines,
                    static_cast<size_t>(EditorBytes::toWidgetText(text).size()));
        char size[16];
        std::snprintf(size, sizeof size, "%zuMB", megabytes);
        auto indentAll = [](std::string_view t) { return textcommands::indent(t, 0, 0); };
        const tarnwick::TextEncoding sjis = tarnwick::TextEncoding::shiftJis();
        auto upperSjis = [&](std::string_view t) { return textcommands::toUpper(t, sjis); };
        reportCommand("upper case (N8)", size,
                      measureCommand(harness, "N8", upperSjis, text, repetitions, sjis));
        reportCommand("indent, no selection (N12)", size,
                      measureCommand(harness, "N12", indentAll, text, repetitions, sjis));
        // The same text as a UTF-8 edit buffer holds it.
        const tarnwick::TextEncoding utf8 = tarnwick::TextEncoding::utf8();
        std::string utf8Text = utf8.encode(sjis.decode(text));
        auto upperUtf8 = [&](std::string_view t) { return textcommands::toUpper(t, utf8); };
        reportCommand("upper case (N8), UTF-8", size,
                      measureCommand(harness, "N8", upperUtf8, utf8Text, repetitions, utf8));
        reportCommand("indent (N12), UTF-8", size,
                      measureCommand(harness, "N12", indentAll, utf8Text, repetitions, utf8));
        harness.form->RichEdit1()->setEncoding(sjis);
        if (megabytes == 10)
            large = std::move(text);
    }

    measureOpen(harness, large, repetitions);
    measureTyping(harness, large, "at the end,", false, u"x"_s, 60, true);
    measureTyping(harness, large, "at the end,", false, u"x"_s, 60, true, false);
    measureTyping(harness, large, "in the middle,", true, u"x"_s, 60, true);
    measureTyping(harness, large, "in the middle,", true, u"x"_s, 60, true, false);
    measureTyping(harness, large, "in the middle", true, u"'"_s, 20, false);
    if (typingOnly)
        return 0;
    measureUndoMemory(harness, large);
    measureCaretStatus(harness, large, 1000);
    measureOneLine(std::min(repetitions, 3));
    return 0;
}
