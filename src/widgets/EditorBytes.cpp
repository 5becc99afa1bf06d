#include "EditorBytes.h"

#include "SqlEditor.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace tarnwick {

namespace {
const TextEncoding shiftJis;

// A document that was ever given continuation blocks carries this property;
// one that never was (every text of normal lines) skips looking for them.
constexpr char FoldsProperty[] = "tarnwickFolds";

// Where a block of at most FoldLength characters from `start` may end: not
// inside a surrogate pair, nor between an escaped lead byte and what follows
// (a trail byte would join it).
qsizetype foldPoint(QStringView text, qsizetype start, const TextEncoding& encoding) {
    qsizetype end = start + EditorBytes::FoldLength;
    while (end > start + 1 && (QChar::isHighSurrogate(text[end - 1].unicode()) ||
                               encoding.isEscapedLeadByte(text[end - 1].unicode())))
        --end;
    return end;
}

} // namespace

bool EditorBytes::isFold(const QTextBlock& block) {
    return block.isValid() && block.blockFormat().boolProperty(FoldProperty);
}

void EditorBytes::insertFolded(QTextCursor& cursor, QStringView text,
                               const TextEncoding& encoding) {
    QTextBlockFormat fold;
    fold.setProperty(FoldProperty, true);
    cursor.beginEditBlock();
    // Runs of normal lines go in with one insertText(); a line end inserted
    // that way takes the cursor's block format, so where the cursor stands
    // in a continuation block the next line end is made by hand.
    qsizetype run = 0;
    auto flush = [&](qsizetype end) {
        if (run < end && text[run] == u'\n' && isFold(cursor.block())) {
            cursor.insertBlock(QTextBlockFormat());
            ++run;
        }
        if (run < end)
            cursor.insertText(text.sliced(run, end - run).toString());
        run = end;
    };
    for (qsizetype line = 0; line <= text.size();) {
        qsizetype end = text.indexOf(u'\n', line);
        if (end < 0)
            end = text.size();
        if (end - line > FoldLength) {
            flush(line);
            qsizetype at = line;
            while (end - at > FoldLength) {
                const qsizetype cut = foldPoint(text, at, encoding);
                cursor.insertText(text.sliced(at, cut - at).toString());
                cursor.insertBlock(fold);
                at = cut;
            }
            cursor.insertText(text.sliced(at, end - at).toString());
            run = end;
            cursor.document()->setProperty(FoldsProperty, true);
        }
        line = end + 1;
    }
    flush(text.size());
    cursor.endEditBlock();
}

bool EditorBytes::mayHoldFolds(const QTextDocument& document) {
    return document.property(FoldsProperty).toBool();
}

bool EditorBytes::mayHoldFolds() const {
    return mayHoldFolds(*editor_.document());
}

size_t EditorBytes::lineEndAfter(const QTextBlock& block) const {
    return mayHoldFolds() && isFold(block.next()) ? 0 : 2;
}

EditorBytes::EditorBytes(QPlainTextEdit& editor) : editor_(editor), encoding_(&shiftJis) {
    if (auto* sqlEditor = qobject_cast<SqlEditor*>(&editor))
        encoding_ = &sqlEditor->encoding();
}

QString EditorBytes::toWidgetText(std::string_view bytes, const TextEncoding& encoding) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    size_t units = encoding.decodeInto(bytes, reinterpret_cast<char16_t*>(text.data()), true);
    text.truncate(static_cast<qsizetype>(units));
    return text;
}

std::string EditorBytes::fromWidgetText(QStringView text, const TextEncoding& encoding) {
    return encoding.encodeSplittingLf(
        std::u16string_view(text.utf16(), static_cast<size_t>(text.size())));
}

namespace {

size_t widthOf(QChar c, const TextEncoding& encoding) {
    return c == u'\n' ? 2 : static_cast<size_t>(encoding.byteWidth(c.unicode()));
}

} // namespace

size_t EditorBytes::bytePosition(QStringView widgetText, qsizetype charPos,
                                 const TextEncoding& encoding) {
    charPos = std::clamp<qsizetype>(charPos, 0, widgetText.size());
    size_t bytes = 0;
    for (QChar c : widgetText.first(charPos))
        bytes += widthOf(c, encoding);
    return bytes;
}

qsizetype EditorBytes::widgetPosition(QStringView widgetText, size_t bytePos,
                                      const TextEncoding& encoding) {
    size_t bytes = 0;
    qsizetype chars = 0;
    for (QChar c : widgetText) {
        bytes += widthOf(c, encoding);
        if (bytes > bytePos)
            break;
        ++chars;
    }
    return chars;
}

std::string EditorBytes::text() const {
    QString text = editor_.toPlainText();
    if (mayHoldFolds()) {
        // The "\n" before each continuation block is no line end.
        QChar* out = text.data();
        qsizetype kept = 0;
        qsizetype from = 0;
        for (QTextBlock block = editor_.document()->begin(); block.isValid();
             block = block.next()) {
            if (!isFold(block))
                continue;
            const qsizetype cut = block.position() - 1;
            std::copy(text.constData() + from, text.constData() + cut, out + kept);
            kept += cut - from;
            from = cut + 1;
        }
        std::copy(text.constData() + from, text.constData() + text.size(), out + kept);
        text.truncate(kept + text.size() - from);
    }
    return fromWidgetText(text, *encoding_);
}

namespace {

bool holdsLongLine(QStringView text) {
    qsizetype line = 0;
    while (line < text.size()) {
        qsizetype end = text.indexOf(u'\n', line);
        if (end < 0)
            end = text.size();
        if (end - line > EditorBytes::FoldLength)
            return true;
        line = end + 1;
    }
    return false;
}

} // namespace

void EditorBytes::setWholeText(std::string_view bytes, bool undoable) {
    // Display overlays (the syntax colours) are dropped first: each of their
    // cursors would be moved along for every line of the new text. They are
    // drawn again at the next paint.
    editor_.setExtraSelections({});
    QTextDocument* doc = editor_.document();
    const QString text = toWidgetText(bytes, *encoding_);
    if (!holdsLongLine(text)) {
        if (undoable) {
            // A text of normal lines, as the widget takes it.
            QTextCursor cursor(doc);
            cursor.beginEditBlock();
            cursor.select(QTextCursor::Document);
            cursor.insertText(text);
            cursor.endEditBlock();
            editor_.setTextCursor(QTextCursor(doc));
        } else {
            editor_.setPlainText(text);
            doc->setProperty(FoldsProperty, false);
        }
        return;
    }
    if (!undoable) {
        editor_.setPlainText(QString());
        doc->setProperty(FoldsProperty, false);
        doc->setUndoRedoEnabled(false);
    }
    // One edit block: the widget lays out none of the new blocks until it
    // shows them.
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    insertFolded(cursor, text, *encoding_);
    cursor.endEditBlock();
    if (!undoable) {
        doc->setUndoRedoEnabled(true);
        doc->setModified(false);
    }
    editor_.setTextCursor(QTextCursor(doc));
}

void EditorBytes::setText(std::string_view bytes) {
    setWholeText(bytes, false);
}

void EditorBytes::replaceText(std::string_view bytes) {
    setWholeText(bytes, true);
}

// Positions are mapped line by line from the start of the document, so a
// position near the start costs nothing and none needs a copy of the text.
size_t EditorBytes::byteOffset(int charPos) const {
    QTextBlock target = editor_.document()->findBlock(charPos);
    size_t bytes = 0;
    for (QTextBlock block = editor_.document()->begin(); block != target; block = block.next())
        bytes += bytePosition(block.text(), block.length() - 1, *encoding_) + lineEndAfter(block);
    return bytes + bytePosition(target.text(), charPos - target.position(), *encoding_);
}

int EditorBytes::charOffset(size_t bytePos) const {
    size_t bytes = 0;
    QTextBlock block = editor_.document()->begin();
    for (; block.next().isValid(); block = block.next()) {
        size_t line =
            bytePosition(block.text(), block.length() - 1, *encoding_) + lineEndAfter(block);
        if (bytePos < bytes + line)
            break;
        bytes += line;
    }
    QString text = block.text();
    return block.position() + static_cast<int>(std::min(
                                  widgetPosition(text, bytePos - bytes, *encoding_), text.size()));
}

EditorBytes::Selection EditorBytes::selection() const {
    QTextCursor cursor = editor_.textCursor();
    size_t start = byteOffset(cursor.selectionStart());
    size_t end = cursor.hasSelection() ? byteOffset(cursor.selectionEnd()) : start;
    return {start, end - start};
}

void EditorBytes::setSelection(size_t start, size_t length) {
    QTextCursor cursor = editor_.textCursor();
    cursor.setPosition(charOffset(start));
    cursor.setPosition(charOffset(start + length), QTextCursor::KeepAnchor);
    editor_.setTextCursor(cursor);
}

EditorBytes::CaretPlace EditorBytes::caretPlace() const {
    QTextCursor cursor = editor_.textCursor();
    QTextBlock block = cursor.block();
    // In Shift-JIS a column is a byte; elsewhere the characters are counted
    // as they show, without encoding them.
    auto columnsOf = [this](QStringView before) {
        return encoding_->kind() == TextEncoding::Kind::ShiftJis
                   ? bytePosition(before, before.size(), *encoding_)
                   : encoding_->displayColumns(
                         std::u16string_view(before.utf16(), static_cast<size_t>(before.size())));
    };
    const QString line = block.text();
    size_t columns = columnsOf(QStringView(line).first(cursor.positionInBlock()));
    size_t lineNumber = static_cast<size_t>(block.blockNumber()) + 1;
    if (mayHoldFolds()) {
        // The blocks before, back to the line's first, count in the column.
        for (QTextBlock at = block; isFold(at);) {
            at = at.previous();
            columns += columnsOf(at.text());
        }
        for (QTextBlock at = editor_.document()->begin(); at.isValid(); at = at.next()) {
            lineNumber -= isFold(at) ? 1 : 0;
            if (at == block)
                break;
        }
    }
    return {columns + 1, lineNumber};
}

} // namespace tarnwick
