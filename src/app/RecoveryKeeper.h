#pragma once
// Keeps a recovery copy (RecoveryStore) of the editor's text while it is
// modified, and offers it at the next start for the same buffer.
//
// - Every change restarts a single-shot timer; when it fires (delay after
//   the last change, 2 s in the program) the editor's bytes and the name of
//   its character set are written to the copy, or the copy is removed when
//   the document is back to unmodified (undone to what was read). Nothing
//   is written while typing goes on, and one write costs the time to take
//   the bytes and write them once (bench_recovery).
// - offer(), once the buffer has been read: a copy left by a process that
//   no longer runs, whose bytes or set differ from what is in the editor, is
//   offered with a Yes/No question. Yes puts its bytes in as one undoable
//   step (what was read stays in the undo history) and leaves the document
//   modified; No removes it. A copy that matches the editor is removed
//   without a question. A copy in a set this program does not know is
//   restored in the editor's set.
// - discard() on a normal close, once the buffer is written: the copy goes.
//   keep() when the window closes without the buffer written: the copy is
//   written at once and stays for the next start.
// A copy that cannot be written is not reported: the text is still in the
// editor, and the buffer's own save reports its failure.
// Thread: user-interface thread.
#include "RecoveryStore.h"

#include <QObject>
#include <QTimer>
#include <chrono>

class QPlainTextEdit;
class QWidget;

namespace tarnwick {

class EditorBytes;
class SqlEditor;
class UserDialogs;

class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    RecoveryKeeper(SqlEditor& editor, EditorBytes& bytes, RecoveryStore store,
                   std::chrono::milliseconds delay, QObject* parent = nullptr);

    // Call after the text has been loaded; starts watching changes.
    void offer(UserDialogs& dialogs, QWidget* parent);
    void discard();
    void keep();

    const RecoveryStore& store() const { return store_; }

private:
    void onChanged();
    void writeNow();

    SqlEditor& editor_;
    EditorBytes& bytes_;
    RecoveryStore store_;
    QTimer timer_;
    bool written_ = false;
    bool finished_ = false;
};

} // namespace tarnwick
