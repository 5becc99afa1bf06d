#include "EditorBytes.h"

#include "Cp932.h"
#include "Sjis.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

namespace tarnwick {

QString EditorBytes::toWidgetText(std::string_view bytes) {
    std::string lf;
    lf.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        lf += bytes[i];
    }
    return sjisToQString(lf);
}

std::string EditorBytes::fromWidgetText(QStringView text) {
    std::string lf = sjisFromQString(text);
    std::string crlf;
    crlf.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

size_t EditorBytes::bytePosition(QStringView widgetText, qsizetype charPos) {
    charPos = std::clamp<qsizetype>(charPos, 0, widgetText.size());
    size_t bytes = 0;
    for (QChar c : widgetText.first(charPos))
        bytes += c == u'\n' ? 2 : static_cast<size_t>(cp932::byteWidth(c.unicode()));
    return bytes;
}

qsizetype EditorBytes::widgetPosition(std::string_view bytes, size_t bytePos) {
    bytePos = std::min(bytePos, bytes.size());
    qsizetype chars = 0;
    size_t i = 0;
    while (i < bytePos) {
        size_t step = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'
                          ? 2
                          : cp932::sequenceLength(bytes, i);
        if (i + step > bytePos)
            break;
        i += step;
        ++chars;
    }
    return chars;
}

std::string EditorBytes::text() const {
    return fromWidgetText(editor_.toPlainText());
}

void EditorBytes::setText(std::string_view bytes) {
    editor_.setPlainText(toWidgetText(bytes));
}

EditorBytes::Selection EditorBytes::selection() const {
    QTextCursor cursor = editor_.textCursor();
    QString text = editor_.toPlainText();
    size_t start = bytePosition(text, cursor.selectionStart());
    size_t end = bytePosition(text, cursor.selectionEnd());
    return {start, end - start};
}

void EditorBytes::setSelection(size_t start, size_t length) {
    std::string bytes = text();
    QTextCursor cursor = editor_.textCursor();
    cursor.setPosition(static_cast<int>(widgetPosition(bytes, start)));
    cursor.setPosition(static_cast<int>(widgetPosition(bytes, start + length)),
                       QTextCursor::KeepAnchor);
    editor_.setTextCursor(cursor);
}

EditorBytes::CaretPlace EditorBytes::caretPlace() const {
    QTextCursor cursor = editor_.textCursor();
    QTextBlock block = cursor.block();
    return {bytePosition(block.text(), cursor.positionInBlock()) + 1,
            static_cast<size_t>(block.blockNumber()) + 1};
}

} // namespace tarnwick
