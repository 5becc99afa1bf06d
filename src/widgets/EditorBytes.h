#pragma once
// The one adapter between the editor widget and the editor's byte text:
// bytes in the editor's character set (SqlEditor::encoding(); Shift-JIS for
// any other widget) with CR LF line ends, positions counted in bytes (in
// Shift-JIS a double-byte character 2, a half-width katakana 1; CR LF 2).
//
// The widget holds the same text with "\n" line ends. CR LF maps to "\n". A
// lone CR or a lone LF each shows as a line break, since the widget breaks
// lines at both, and reads back as CR LF. A byte position inside a character (between lead and
// trail byte, or between CR and LF) maps to the start of that character.
//
// A line longer than FoldLength characters is held in the widget as several
// blocks of at most that many characters: every block after the first is
// marked as the continuation of the one before (isFold()), shows as a row of
// its own, and stands for no line end in the bytes, the positions and the
// line numbers. The widget lays out and shapes a block whole on every
// change, measure and repaint of it, so an unbroken 10 MB line would take
// seconds each time (and overflow its width); a line of normal length is
// held as one block, as ever.
//
// Thread: user-interface thread (it touches the widget); the static mapping
// functions are pure and may be called from any thread.
#include "TextEncoding.h"

#include <QString>
#include <QTextFormat>
#include <cstddef>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace tarnwick {

class EditorBytes {
public:
    explicit EditorBytes(QPlainTextEdit& editor);

    struct Selection {
        size_t start = 0;
        size_t length = 0;
    };
    // 1-based line and 1-based column of the caret: the column counts the
    // display columns before it (half-width 1, full-width 2; in Shift-JIS
    // the bytes).
    struct CaretPlace {
        size_t column = 1;
        size_t line = 1;
    };

    std::string text() const;
    // Replaces the whole text and clears the undo history (a text loaded
    // anew); the caret goes to the start.
    void setText(std::string_view bytes);
    // Replaces the whole text as one undoable step (a command's result); the
    // caret goes to the start. The undo step keeps the old text.
    void replaceText(std::string_view bytes);
    Selection selection() const;
    void setSelection(size_t start, size_t length);
    // Looks at the caret's line only, so it is cheap on any text size.
    CaretPlace caretPlace() const;

    const TextEncoding& encoding() const { return *encoding_; }

    // Characters in one block at most, where a line is longer.
    static constexpr qsizetype FoldLength = 4096;
    // The block format property that marks a continuation block.
    static constexpr int FoldProperty = QTextFormat::UserProperty + 0x7466;
    // Whether `block` continues the line of the block before it.
    static bool isFold(const QTextBlock& block);
    // Whether the document was ever given continuation blocks (false: none
    // can be in it).
    static bool mayHoldFolds(const QTextDocument& document);
    // Inserts widget text ("\n" line ends) at `cursor`, lines longer than
    // FoldLength held in continuation blocks; one edit block. Where the
    // cursor's block is itself a continuation, the text's first line goes
    // on it.
    static void insertFolded(QTextCursor& cursor, QStringView text, const TextEncoding& encoding);

    static QString toWidgetText(std::string_view bytes,
                                const TextEncoding& encoding = TextEncoding());
    static std::string fromWidgetText(QStringView text,
                                      const TextEncoding& encoding = TextEncoding());
    // Byte position of widget position `charPos` in `widgetText`.
    static size_t bytePosition(QStringView widgetText, qsizetype charPos,
                               const TextEncoding& encoding = TextEncoding());
    // Widget position of byte position `bytePos` in `widgetText`.
    static qsizetype widgetPosition(QStringView widgetText, size_t bytePos,
                                    const TextEncoding& encoding = TextEncoding());

private:
    bool mayHoldFolds() const;
    void setWholeText(std::string_view bytes, bool undoable);
    // Bytes of the line end after `block` (none at a fold).
    size_t lineEndAfter(const QTextBlock& block) const;
    size_t byteOffset(int charPos) const;
    int charOffset(size_t bytePos) const;

    QPlainTextEdit& editor_;
    // The editor's own (it may change after a buffer is loaded), or Shift-JIS.
    const TextEncoding* encoding_;
};

} // namespace tarnwick
