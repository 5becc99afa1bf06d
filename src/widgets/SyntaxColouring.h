#pragma once
// Syntax colouring of a plain-text editor that costs what is on screen, not
// what is in the document: colours are worked out for the lines on screen
// as they are about to be painted, and drawn as the editor's extra
// selections, so the document itself never changes for them.
//
// Contract:
// - A line colourer reads one line as CP932 bytes (no line end) and the
//   state the line before left (0 for the first line), appends its coloured
//   runs in byte offsets and returns the state for the next line (0 to 255).
//   Runs never split a double-byte character. `palette[kind]` is the colour
//   (0xRRGGBB) of runs of that kind; kind 0 is never drawn.
// - Colours are the editor's extra selections (this object owns them): the
//   text, its layout, the undo history, the modified flag, the caret and the
//   selection are never touched, and the document emits no change for them.
//   An edit costs the lines on screen once more, however long the text.
//   Every selection's cursor is moved along by each line an edit inserts or
//   removes, so whoever makes an edit of many lines drops the selections
//   first (editor.setExtraSelections({})); they are made again at the next
//   paint.
// - Each line keeps the state it ends in. Lines before validLines() carry
//   correct states; a change sets that mark back to the changed line. To
//   colour a line on screen the states are carried forward from the mark;
//   a line after an edit whose end state is what it was before brings the
//   mark back to where it stood. With the editor idle for a while, the rest
//   of the states are carried forward in small slices, so a jump to the end
//   of a long text finds them ready.
// - Runs that start past what the viewport can show of a line (its right
//   edge over a quarter of the font's average character width) are left
//   out, and coloured when a horizontal scroll brings them nearer.
// - setEnabled(false) takes every colour off at once; setEnabled(true)
//   colours the lines on screen again. Enabled at construction.
// Thread: user-interface thread.
#include "ColourRun.h"

#include <QObject>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;
class QTextBlock;

namespace tarnwick {

class SyntaxColouring : public QObject {
    Q_OBJECT
public:
    using LineColourer = int (*)(std::string_view line, int state, std::vector<ColourRun>& runs);

    SyntaxColouring(QPlainTextEdit& editor, LineColourer colourer, const unsigned* palette,
                    int kinds);

    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    int validLines() const { return validBlocks_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void contentsChange(int position, int removed, int added);
    void colourVisible();
    int stateBefore(const QTextBlock& block);
    int scanBlock(const QTextBlock& block, int start);
    int colourBlock(const QTextBlock& block, int start, QList<QTextEdit::ExtraSelection>& out,
                    int shownUnits);
    void noteEdit(int firstNo, int lastNo, int delta);
    void passMark(int number, int end, int endBefore);
    void carryStatesWhileIdle();

    QPlainTextEdit& editor_;
    LineColourer colourer_;
    std::vector<QTextCharFormat> formats_;
    bool enabled_ = true;
    // Blocks [0, validBlocks_) hold their correct end state.
    int validBlocks_ = 0;
    // After an edit: blocks [resumeFrom_, resumeTo_) still hold the end
    // states they had before it, correct once one of them matches again.
    int resumeFrom_ = 0;
    int resumeTo_ = 0;
    int blockCount_ = 1;
    // What the extra selections were made for: the document's edit count
    // and the lines on screen.
    quint64 edits_ = 0;
    quint64 shownEdits_ = ~quint64(0);
    int shownTop_ = -1;
    int shownLines_ = -1;
    int shownUnits_ = 0;
    qsizetype shownCount_ = 0;
    QTimer idle_;
    QTimer slice_;
    std::string bytes_;
    std::vector<ColourRun> runs_;
};

} // namespace tarnwick
