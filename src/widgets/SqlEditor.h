#pragma once
// The SQL editor widget, and every other text box of the program: plain
// text, no wrap, both scroll bars, Tab types a tab, tab stops every 7
// half-width characters of its font (whatever font it is given), the width
// the table layout's padding of names lines up with. Copy, cut and drag
// offer text/plain only. The text is held in a character set (Shift-JIS
// unless setEncoding() says otherwise): text that the set cannot hold is
// turned into what it reads back as ('?' for an emoji in Shift-JIS) when it
// enters the editor by typing, input method, paste or drop. An escaped lead
// byte (a stray byte of a broken double-byte
// character) that an edit puts before a trail byte is joined with it right
// after the edit, in the same undo step, so what the screen shows is always
// what the bytes read back as.
// Continuation blocks of a long line (EditorBytes::isFold) stand for no line
// end: a copy leaves them out, a line end typed or pasted into one makes a
// real line, and Backspace at a continuation's start (Delete at the end of
// the block before one) removes the character on the other side.
// Thread: user-interface thread.
#include "TextEncoding.h"

#include <QPlainTextEdit>
#include <QSet>

namespace tarnwick {

class SqlEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SqlEditor(QWidget* parent = nullptr);

    // The character set of the editor's bytes (EditorBytes). Set it before
    // the text: the widget's text is not converted.
    const TextEncoding& encoding() const { return encoding_; }
    void setEncoding(const TextEncoding& encoding) { encoding_ = encoding; }

    // Half-width characters from one tab stop to the next.
    static constexpr int TabStopCharacters = 7;

    // Undoes or redoes one step of the edit history, for the keys and the
    // right-click menu alike: the display overlays (the syntax colours) go
    // first, since one step may replace the whole text.
    enum class HistoryStep { Undo, Redo };
    void takeHistoryStep(HistoryStep step);

    // The right-click menu at `position` (viewport coordinates): the
    // standard one, whose Undo and Redo take their step as above. The
    // caller owns it.
    QMenu* contextMenu(const QPoint& position);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void updateTabStops();
    void dropOverlays();
    bool nearEscapedLeadByte() const;
    void checkNeighbours(int position, int removed, int added);
    void joinEscapedBytes();
    bool deleteAcrossFold(QKeyEvent* event);
    void unfoldNewLines(int start);

    TextEncoding encoding_;
    // Blocks where an escaped lead byte got a new right-hand neighbour.
    QSet<int> pendingBlocks_;
};

} // namespace tarnwick
