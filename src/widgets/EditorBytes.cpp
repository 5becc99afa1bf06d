#include "EditorBytes.h"

#include "SqlEditor.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

namespace tarnwick {

namespace {
const TextEncoding shiftJis;
} // namespace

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
    return fromWidgetText(editor_.toPlainText(), *encoding_);
}

void EditorBytes::setText(std::string_view bytes) {
    editor_.setExtraSelections({}); // see replaceText()
    editor_.setPlainText(toWidgetText(bytes, *encoding_));
}

void EditorBytes::replaceText(std::string_view bytes) {
    // Display overlays (the syntax colours) are dropped first: each of their
    // cursors would be moved along for every line of the new text. They are
    // drawn again at the next paint.
    editor_.setExtraSelections({});
    QTextCursor cursor(editor_.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(toWidgetText(bytes, *encoding_));
    cursor.endEditBlock();
    editor_.setTextCursor(QTextCursor(editor_.document()));
}

// Positions are mapped line by line from the start of the document, so a
// position near the start costs nothing and none needs a copy of the text.
size_t EditorBytes::byteOffset(int charPos) const {
    QTextBlock target = editor_.document()->findBlock(charPos);
    size_t bytes = 0;
    for (QTextBlock block = editor_.document()->begin(); block != target; block = block.next())
        bytes += bytePosition(block.text(), block.length() - 1, *encoding_) + 2;
    return bytes + bytePosition(target.text(), charPos - target.position(), *encoding_);
}

int EditorBytes::charOffset(size_t bytePos) const {
    size_t bytes = 0;
    QTextBlock block = editor_.document()->begin();
    for (; block.next().isValid(); block = block.next()) {
        size_t line = bytePosition(block.text(), block.length() - 1, *encoding_) + 2;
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
    const QString line = block.text();
    const QStringView before = QStringView(line).first(cursor.positionInBlock());
    // In Shift-JIS a column is a byte; elsewhere the characters are counted
    // as they show, without encoding them.
    size_t columns = encoding_->kind() == TextEncoding::Kind::ShiftJis
                         ? bytePosition(before, before.size(), *encoding_)
                         : encoding_->displayColumns(std::u16string_view(
                               before.utf16(), static_cast<size_t>(before.size())));
    return {columns + 1, static_cast<size_t>(block.blockNumber()) + 1};
}

} // namespace tarnwick
