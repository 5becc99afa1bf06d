#include "SyntaxColouring.h"

#include "Cp932.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <utility>

namespace tarnwick {
namespace {

// A block's user state: the state it ends in (valid below the mark), the
// start state + 1 its colours were made with (0: none, or stale), and
// whether its layout holds colours at all. -1, a new block's, is all zero.
constexpr int EndMask = 0xFF;
constexpr int TagShift = 8;
constexpr int TagMask = 0x1FF << TagShift;
constexpr int HasColours = 1 << 20;

int stored(const QTextBlock& block) {
    return std::max(block.userState(), 0);
}

int tagOf(int stored) {
    return (stored & TagMask) >> TagShift;
}

// Blocks an edit may colour at once; larger changes are coloured as they
// are painted.
constexpr int EagerBlocks = 64;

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
    QTextDocument* doc = editor_.document();
    // What the blocks hold is dropped either way: edits made while off were
    // not followed.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const int state = block.userState();
        if (state < 0)
            continue;
        if (state & HasColours) {
            block.layout()->clearFormats();
            doc->markContentsDirty(block.position(), block.length());
        }
        block.setUserState(-1);
    }
    validBlocks_ = 0;
    resumeFrom_ = resumeTo_ = 0;
    blockCount_ = doc->blockCount();
    if (on)
        idle_.start();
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
    QTextDocument* doc = editor_.document();
    const int count = doc->blockCount();
    const int delta = count - blockCount_;
    blockCount_ = count;
    QTextBlock first = doc->findBlock(position);
    QTextBlock last = doc->findBlock(std::min(position + added, doc->characterCount() - 1));
    if (!first.isValid() || !last.isValid())
        return;
    // Blocks inside the change are new ones; only its first and last block
    // can be old blocks with a new text.
    for (QTextBlock block : {first, last})
        block.setUserState(stored(block) & HasColours);
    const int firstNo = first.blockNumber();
    const int lastNo = last.blockNumber();
    noteEdit(firstNo, lastNo, delta);
    slice_.stop();
    idle_.start();

    // A small edit is coloured at once, as long as the state it starts in
    // is known; the lines after it that change with it, when painted.
    if (lastNo - firstNo < EagerBlocks && firstNo <= validBlocks_) {
        int state = stateBefore(first);
        for (QTextBlock block = first;; block = block.next()) {
            state = colourBlock(block, state);
            if (block == last)
                break;
        }
    }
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
    int state = stateBefore(block);
    for (int k = 0; k < lines && block.isValid(); ++k, block = block.next())
        state = colourBlock(block, state);
}

int SyntaxColouring::stateBefore(const QTextBlock& block) {
    const int number = block.blockNumber();
    if (number == 0)
        return 0;
    if (validBlocks_ < number) {
        QTextBlock at = editor_.document()->findBlockByNumber(validBlocks_);
        int state = validBlocks_ == 0 ? 0 : stored(at.previous()) & EndMask;
        while (validBlocks_ < number && at.isValid()) {
            state = scanBlock(at, state);
            at = at.next();
        }
    }
    return stored(block.previous()) & EndMask;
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

// The state at the end of `block` from `start`, stored.
int SyntaxColouring::scanBlock(const QTextBlock& block, int start) {
    const int before = stored(block);
    int end = before & EndMask;
    if (tagOf(before) != start + 1) {
        const QString text = block.text();
        bytes_ = cp932::encode(
            std::u16string_view(QStringView(text).utf16(), static_cast<size_t>(text.size())));
        runs_.clear();
        end = colourer_(bytes_, start, runs_) & EndMask;
        // Its colours, if any, were made from another start: stale.
        QTextBlock(block).setUserState(end | (before & HasColours));
    }
    passMark(block.blockNumber(), end, before & EndMask);
    return end;
}

int SyntaxColouring::colourBlock(QTextBlock& block, int start) {
    const int before = stored(block);
    if (tagOf(before) == start + 1)
        return scanBlock(block, start);

    const QString text = block.text();
    const std::u16string_view units(QStringView(text).utf16(), static_cast<size_t>(text.size()));
    bytes_ = cp932::encode(units);
    runs_.clear();
    const int end = colourer_(bytes_, start, runs_) & EndMask;

    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(static_cast<qsizetype>(runs_.size()));
    qsizetype unit = 0;
    size_t byte = 0;
    auto unitAt = [&](size_t target) {
        while (unit < text.size() && (byte < target || cp932::byteWidth(units[unit]) == 0))
            byte += static_cast<size_t>(cp932::byteWidth(units[static_cast<size_t>(unit++)]));
        return unit;
    };
    for (const ColourRun& run : runs_) {
        const qsizetype from = unitAt(run.start);
        const qsizetype to = unitAt(run.start + run.length);
        if (to > from && static_cast<size_t>(run.kind) < formats_.size())
            ranges.append(
                {static_cast<int>(from), static_cast<int>(to - from), formats_[run.kind]});
    }
    QTextLayout* layout = block.layout();
    if ((before & HasColours) || !ranges.isEmpty()) {
        if (layout->formats() != ranges) {
            layout->setFormats(ranges);
            editor_.document()->markContentsDirty(block.position(), block.length());
        }
    }
    passMark(block.blockNumber(), end, before & EndMask);
    block.setUserState(end | ((start + 1) << TagShift) | (ranges.isEmpty() ? 0 : HasColours));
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
    int state = validBlocks_ == 0 ? 0 : stored(block.previous()) & EndMask;
    for (int k = 0; block.isValid(); ++k, block = block.next()) {
        if (block.blockNumber() != validBlocks_)
            break; // the mark jumped ahead: start again there next time
        state = scanBlock(block, state);
        if (k % 64 == 63 && clock.elapsed() >= 3)
            break;
    }
}

} // namespace tarnwick
