#include "SqlEditor.h"

#include "EditorBytes.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick {
namespace {

// The text as the editor may hold it; `changed` tells whether it differs.
QString representable(const TextEncoding& encoding, const QString& text, bool* changed) {
    std::u16string_view units(QStringView(text).utf16(), static_cast<size_t>(text.size()));
    std::u16string safe = encoding.roundTrip(units);
    *changed = safe != units;
    return QString(reinterpret_cast<const QChar*>(safe.data()),
                   static_cast<qsizetype>(safe.size()));
}

// Makes the edits of its lifetime one edit block, so that a join of escaped
// bytes that follows (joinEscapedBytes) shares their undo step.
class EditGroup {
public:
    EditGroup(const QTextCursor& cursor, bool on) : cursor_(cursor), on_(on) {
        if (on_)
            cursor_.beginEditBlock();
    }
    ~EditGroup() {
        if (on_)
            cursor_.endEditBlock();
    }
    EditGroup(const EditGroup&) = delete;
    EditGroup& operator=(const EditGroup&) = delete;

private:
    QTextCursor cursor_;
    bool on_;
};

bool holdsEscapedLeadByte(const TextEncoding& encoding, const QTextBlock& block) {
    const QString text = block.text();
    return std::any_of(text.begin(), text.end(),
                       [&](QChar c) { return encoding.isEscapedLeadByte(c.unicode()); });
}

} // namespace

bool SqlEditor::nearEscapedLeadByte() const {
    // Typing stays merged into few undo steps as usual; only an edit on a
    // line that holds an escaped lead byte is grouped.
    QTextCursor cursor = textCursor();
    return !isReadOnly() &&
           (holdsEscapedLeadByte(encoding_, cursor.block()) ||
            holdsEscapedLeadByte(encoding_, document()->findBlock(cursor.anchor())));
}

SqlEditor::SqlEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
    updateTabStops();
    connect(document(), &QTextDocument::contentsChange, this, &SqlEditor::checkNeighbours);
}

// Text joins differently only where an edit meets the text beside it: check
// the character before the change and the last one it added. This is two
// look-ups per change, whatever its size.
void SqlEditor::checkNeighbours(int position, int, int added) {
    QTextDocument* doc = document();
    for (int p : {position - 1, position + added - 1}) {
        if (p < 0 || !encoding_.isEscapedLeadByte(doc->characterAt(p).unicode()))
            continue;
        QTextBlock block = doc->findBlock(p);
        if (p + 1 >= block.position() + block.length() - 1)
            continue; // last in its line: a line end is no trail byte
        if (pendingBlocks_.isEmpty())
            QMetaObject::invokeMethod(this, &SqlEditor::joinEscapedBytes, Qt::QueuedConnection);
        pendingBlocks_.insert(block.blockNumber());
    }
}

// Runs after the edit, outside the document's change notification.
void SqlEditor::joinEscapedBytes() {
    QSet<int> blocks;
    blocks.swap(pendingBlocks_);
    for (int number : blocks) {
        QTextBlock block = document()->findBlockByNumber(number);
        if (!block.isValid())
            continue;
        QString text = block.text();
        std::u16string_view units(QStringView(text).utf16(), static_cast<size_t>(text.size()));
        std::u16string joined = encoding_.roundTrip(units);
        if (joined == units)
            continue;
        QString shown(reinterpret_cast<const QChar*>(joined.data()),
                      static_cast<qsizetype>(joined.size()));
        // The caret keeps its byte position.
        QTextCursor caret = textCursor();
        bool caretHere = caret.block() == block && !caret.hasSelection();
        size_t caretByte = EditorBytes::bytePosition(text, caret.positionInBlock(), encoding_);

        QTextCursor edit(block);
        edit.joinPreviousEditBlock();
        edit.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        edit.insertText(shown);
        edit.endEditBlock();
        if (caretHere) {
            caret.setPosition(block.position() + static_cast<int>(EditorBytes::widgetPosition(
                                                     shown, caretByte, encoding_)));
            setTextCursor(caret);
        }
    }
}

// The extra selections (the syntax colours) are display overlays made again
// at the next paint; each of their cursors would be moved along for every
// line an edit of many lines inserts or removes.
void SqlEditor::dropOverlays() {
    setExtraSelections({});
}

void SqlEditor::takeHistoryStep(HistoryStep step) {
    dropOverlays();
    if (step == HistoryStep::Undo)
        undo();
    else
        redo();
}

QMenu* SqlEditor::contextMenu(const QPoint& position) {
    QMenu* menu = createStandardContextMenu(position);
    const struct {
        const char* name;
        HistoryStep step;
    } steps[] = {{"edit-undo", HistoryStep::Undo}, {"edit-redo", HistoryStep::Redo}};
    for (const auto& s : steps) {
        QAction* standard = menu->findChild<QAction*>(QLatin1StringView(s.name));
        if (!standard)
            continue;
        // The standard item takes the widget's own step: put one that takes
        // ours, looking the same, in its place.
        auto* own = new QAction(standard->icon(), standard->text(), menu);
        own->setObjectName(standard->objectName());
        own->setEnabled(standard->isEnabled());
        connect(own, &QAction::triggered, this, [this, step = s.step] { takeHistoryStep(step); });
        menu->insertAction(standard, own);
        menu->removeAction(standard);
        delete standard;
    }
    return menu;
}

void SqlEditor::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SqlEditor::updateTabStops() {
    setTabStopDistance(TabStopCharacters * QFontMetricsF(font()).horizontalAdvance(u' '));
}

void SqlEditor::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateTabStops();
}

QMimeData* SqlEditor::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    QString text = cursor.selectedText();
    if (EditorBytes::mayHoldFolds(*document())) {
        // Each block boundary in the selection, in order: a continuation's
        // is no line end.
        QTextBlock block = document()->findBlock(cursor.selectionStart());
        qsizetype kept = 0;
        for (QChar c : std::as_const(text)) {
            if (c == QChar::ParagraphSeparator) {
                block = block.next();
                if (EditorBytes::isFold(block))
                    continue;
            }
            text[kept++] = c;
        }
        text.truncate(kept);
    }
    text.replace(QChar::ParagraphSeparator, u'\n');
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void SqlEditor::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText())
        return;
    // Text copied on other systems may carry CR LF or CR line ends; the
    // widget's line break is "\n" alone.
    QString text = source->text();
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    if (text.contains(u'\n'))
        dropOverlays();
    bool changed = false;
    const int start = textCursor().selectionStart();
    {
        EditGroup group(textCursor(), true);
        textCursor().insertText(representable(encoding_, text, &changed));
    }
    unfoldNewLines(start);
    ensureCursorVisible();
}

// Blocks that an edit from `start` to the caret made are real lines, though
// a line end inserted in a continuation block gives the new block its
// format. Joined to the edit's undo step.
void SqlEditor::unfoldNewLines(int start) {
    if (!EditorBytes::mayHoldFolds(*document()))
        return;
    const QTextBlock last = textCursor().block();
    QTextBlock block = document()->findBlock(start);
    if (block == last)
        return;
    do {
        block = block.next();
        if (!EditorBytes::isFold(block))
            continue;
        QTextCursor edit(block);
        edit.joinPreviousEditBlock();
        QTextBlockFormat format = block.blockFormat();
        format.clearProperty(EditorBytes::FoldProperty);
        edit.setBlockFormat(format);
        edit.endEditBlock();
    } while (block.isValid() && block != last);
}

// Backspace at the start of a continuation block, or Delete at the end of
// the block before one, removes the character beyond the boundary: the
// boundary is no character of the text.
bool SqlEditor::deleteAcrossFold(QKeyEvent* event) {
    const bool back = event->matches(QKeySequence::Backspace) ||
                      (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier);
    const bool forward = event->matches(QKeySequence::Delete);
    if ((!back && !forward) || isReadOnly() || !EditorBytes::mayHoldFolds(*document()))
        return false;
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.block();
    QTextCursor edit(document());
    if (back && cursor.positionInBlock() == 0 && EditorBytes::isFold(block) &&
        block.previous().length() > 1) {
        edit.setPosition(cursor.position() - 1);
        edit.deletePreviousChar();
    } else if (forward && cursor.positionInBlock() == block.length() - 1 &&
               EditorBytes::isFold(block.next()) && block.next().length() > 1) {
        edit.setPosition(cursor.position() + 1);
        edit.deleteChar();
    } else {
        return false;
    }
    ensureCursorVisible();
    return true;
}

void SqlEditor::keyPressEvent(QKeyEvent* event) {
    // Alt with a letter is a mnemonic; one that nothing took must not type
    // the letter. (AltGr arrives without the Alt modifier.)
    if (event->modifiers() & Qt::AltModifier && !event->text().isEmpty()) {
        event->ignore();
        return;
    }
    const bool undo = event->matches(QKeySequence::Undo);
    if ((undo || event->matches(QKeySequence::Redo)) && !isReadOnly()) {
        takeHistoryStep(undo ? HistoryStep::Undo : HistoryStep::Redo);
        event->accept();
        return;
    }
    if (deleteAcrossFold(event)) {
        event->accept();
        return;
    }
    const int start = textCursor().selectionStart();
    {
        EditGroup group(textCursor(), nearEscapedLeadByte());
        bool changed = false;
        QString text = representable(encoding_, event->text(), &changed);
        if (changed && !isReadOnly()) {
            textCursor().insertText(text);
            ensureCursorVisible();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    unfoldNewLines(start);
}

void SqlEditor::inputMethodEvent(QInputMethodEvent* event) {
    EditGroup group(textCursor(), nearEscapedLeadByte());
    bool changed = false;
    QString commit = representable(encoding_, event->commitString(), &changed);
    if (changed) {
        QInputMethodEvent safe(event->preeditString(), event->attributes());
        safe.setCommitString(commit, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&safe);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

} // namespace tarnwick
