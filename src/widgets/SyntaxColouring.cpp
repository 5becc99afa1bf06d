#include "SyntaxColouring.h"

#include "Cp932.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>
#include <utility>

namespace tarnwick {
namespace {

// A block's user state: the state it ends in, valid below the mark. -1, a
// new block's, reads as 0.
int endOf(const QTextBlock& block) {
    return std::max(block.userState(), 0) & 0xFF;
}

} // namespace

SyntaxColouring::SyntaxColouring(QPlainTextEdit& editor, LineColourer colourer,
                                 const unsigned* palette, int kinds)
    : QObject(&editor), editor_(editor), colourer_(colourer) {
    for (int kind = 0; kind < kinds; ++kind) {
        QTextCharFormat format;
        format.setForeground(QColor::fromRgb(palette[kind]));
        formats_.push_back(format);
    }
    blockCount_ = editor.document()->blockCount();
    connect(editor.document(), &QTextDocument::contentsChange, this,
            &SyntaxColouring::contentsChange);
    editor.viewport()->installEventFilter(this);
    idle_.setSingleShot(true);
    idle_.setInterval(400);
    connect(&idle_, &QTimer::timeout, this, [this] { slice_.start(); });
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, &SyntaxColouring::carryStatesWhileIdle);
}

void SyntaxColouring::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    idle_.stop();
    slice_.stop();
    // Edits made while off were not followed: every state is unknown.
    validBlocks_ = 0;
    resumeFrom_ = resumeTo_ = 0;
    blockCount_ = editor_.document()->blockCount();
    shownTop_ = -1;
    if (on)
        idle_.start();
    else
        editor_.setExtraSelections({});
    editor_.viewport()->update();
}

bool SyntaxColouring::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == editor_.viewport())
        colourVisible();
    return QObject::eventFilter(watched, event);
}

void SyntaxColouring::contentsChange(int position, int, int added) {
    if (!enabled_)
        return;
    ++edits_;
    QTextDocument* doc = editor_.document();
    const int count = doc->blockCount();
    const int delta = count - blockCount_;
    blockCount_ = count;
    const QTextBlock first = doc->findBlock(position);
    const QTextBlock last = doc->findBlock(std::min(position + added, doc->characterCount() - 1));
    if (!first.isValid() || !last.isValid()) {
        validBlocks_ = resumeFrom_ = resumeTo_ = 0;
        return;
    }
    noteEdit(first.blockNumber(), last.blockNumber(), delta);
    slice_.stop();
    idle_.start();
}

void SyntaxColouring::colourVisible() {
    if (!enabled_)
        return;
    const QScrollBar* bar = editor_.verticalScrollBar();
    QTextBlock block = editor_.document()->findBlockByNumber(bar->value());
    if (!block.isValid())
        return;
    const int lineHeight = std::max(1, editor_.fontMetrics().lineSpacing());
    const int lines = editor_.viewport()->height() / lineHeight + 2;
    const int top = block.blockNumber();
    // Characters that may show left of the viewport's right edge: none is
    // narrower than a quarter of the font's average. Runs past them are
    // not drawn (a long line holds thousands of them).
    const int right = editor_.horizontalScrollBar()->value() + editor_.viewport()->width();
    const int shownUnits = right * 4 / std::max(1, editor_.fontMetrics().averageCharWidth()) + 1;
    // The editor may have dropped the selections before a large edit.
    if (edits_ == shownEdits_ && top == shownTop_ && lines == shownLines_ &&
        shownUnits <= shownUnits_ && editor_.extraSelections().size() == shownCount_)
        return;
    QList<QTextEdit::ExtraSelection> selections;
    int state = stateBefore(block);
    for (int k = 0; k < lines && block.isValid(); ++k, block = block.next())
        state = colourBlock(block, state, selections, shownUnits);
    shownUnits_ = shownUnits;
    shownEdits_ = edits_;
    shownTop_ = top;
    shownLines_ = lines;
    shownCount_ = selections.size();
    // Only the selections that differ from the ones before are repainted.
    editor_.setExtraSelections(selections);
}

int SyntaxColouring::stateBefore(const QTextBlock& block) {
    const int number = block.blockNumber();
    if (number == 0)
        return 0;
    if (validBlocks_ < number) {
        QTextBlock at = editor_.document()->findBlockByNumber(validBlocks_);
        int state = validBlocks_ == 0 ? 0 : endOf(at.previous());
        while (validBlocks_ < number && at.isValid()) {
            state = scanBlock(at, state);
            at = at.next();
        }
    }
    return endOf(block.previous());
}

// Blocks whose end states were known before an edit of blocks [firstNo,
// lastNo] (new numbering; `delta` blocks more than before) are [0, mark)
// and the pending resume range. Of those after the edit the first range
// becomes the new resume range (renumbered); a resume range wholly before
// the edit stays when there is none after it.
void SyntaxColouring::noteEdit(int firstNo, int lastNo, int delta) {
    const int oldAfter = lastNo + 1 - delta; // the first block after, numbered as before
    int knownTo = validBlocks_;
    int pendingFrom = resumeFrom_;
    int pendingTo = resumeTo_;
    if (pendingTo > pendingFrom && pendingFrom <= knownTo) {
        knownTo = std::max(knownTo, pendingTo);
        pendingFrom = pendingTo = 0;
    }
    int from = 0;
    int to = 0;
    for (auto [f, t] : {std::pair{0, knownTo}, std::pair{pendingFrom, pendingTo}}) {
        if (t > f && t > oldAfter) {
            from = std::max(f, oldAfter) + delta;
            to = t + delta;
            break;
        }
    }
    if (to <= from && pendingTo > pendingFrom && pendingTo <= firstNo) {
        from = pendingFrom;
        to = pendingTo;
    }
    validBlocks_ = std::min(validBlocks_, firstNo);
    resumeFrom_ = from;
    resumeTo_ = to;
}

// The mark moves on past the block at it, or, where that block ends as it
// did before an edit, back to where it stood before the edit.
void SyntaxColouring::passMark(int number, int end, int endBefore) {
    if (number != validBlocks_)
        return;
    validBlocks_ = number + 1;
    if (number >= resumeFrom_ && number < resumeTo_ && end == endBefore)
        validBlocks_ = resumeTo_;
    if (validBlocks_ >= resumeTo_)
        resumeFrom_ = resumeTo_ = 0;
}

// The state at the end of `block` from `start`, stored; its coloured runs
// are left in runs_.
int SyntaxColouring::scanBlock(const QTextBlock& block, int start) {
    const int before = endOf(block);
    const QString text = block.text();
    bytes_ = cp932::encode(
        std::u16string_view(QStringView(text).utf16(), static_cast<size_t>(text.size())));
    runs_.clear();
    const int end = colourer_(bytes_, start, runs_) & 0xFF;
    QTextBlock(block).setUserState(end);
    passMark(block.blockNumber(), end, before);
    return end;
}

// The same, with the block's coloured runs appended to `out` as selections
// of its characters.
int SyntaxColouring::colourBlock(const QTextBlock& block, int start,
                                 QList<QTextEdit::ExtraSelection>& out, int shownUnits) {
    const int end = scanBlock(block, start);
    const QString text = block.text();
    const std::u16string_view units(QStringView(text).utf16(), static_cast<size_t>(text.size()));
    size_t unit = 0;
    size_t byte = 0;
    auto unitAt = [&](size_t target) {
        while (unit < units.size() && (byte < target || cp932::byteWidth(units[unit]) == 0))
            byte += static_cast<size_t>(cp932::byteWidth(units[unit++]));
        return static_cast<int>(unit);
    };
    const int position = block.position();
    for (const ColourRun& run : runs_) {
        const int from = unitAt(run.start);
        if (from >= shownUnits)
            break;
        const int to = unitAt(run.start + run.length);
        if (to <= from || static_cast<size_t>(run.kind) >= formats_.size())
            continue;
        QTextCursor cursor(editor_.document());
        cursor.setPosition(position + from);
        cursor.setPosition(position + to, QTextCursor::KeepAnchor);
        out.append({cursor, formats_[run.kind]});
    }
    return end;
}

void SyntaxColouring::carryStatesWhileIdle() {
    QTextDocument* doc = editor_.document();
    if (!enabled_ || validBlocks_ >= doc->blockCount()) {
        slice_.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = doc->findBlockByNumber(validBlocks_);
    int state = validBlocks_ == 0 ? 0 : endOf(block.previous());
    for (int k = 0; block.isValid(); ++k, block = block.next()) {
        if (block.blockNumber() != validBlocks_)
            break; // the mark jumped ahead: start again there next time
        state = scanBlock(block, state);
        if (k % 64 == 63 && clock.elapsed() >= 3)
            break;
    }
}

} // namespace tarnwick
