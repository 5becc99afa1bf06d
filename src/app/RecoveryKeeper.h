#pragma once
// Keeps a recovery copy (RecoveryStore) of the editor's text while it is
// modified, and offers it at the next start for the same buffer.
//
// - Every change restarts a single-shot timer; when it fires (delay after
//   the last change, 2 s in the program) the editor's bytes and the name of
//   its character set are handed to a writer thread of the keeper's own,
//   which writes the copy; or the copy is removed when the document is back
//   to unmodified (undone to what was read). Nothing is written while
//   typing goes on; the user-interface thread pays only for taking the
//   widget's text, once per pause (bench_recovery); the writer thread turns
//   it into the editor's bytes (EditorBytes::fromWidgetText, as text() does). The writer takes only
//   the latest text: one still waiting when a newer one comes is dropped.
// - offer(), once the buffer has been read: a copy left by a process that
//   no longer runs, whose bytes or set differ from what is in the editor, is
//   offered with a Yes/No question. Yes puts its bytes in as one undoable
//   step (what was read stays in the undo history) and leaves the document
//   modified; No removes it. A copy that matches the editor is removed
//   without a question. A copy in a set this program does not know is
//   restored in the editor's set.
// - discard() on a normal close, once the buffer is written: a write under
//   way is finished, a waiting one dropped, and the copy goes. keep() when
//   the window closes without the buffer written: the copy is written at
//   once and stays for the next start. Both wait for the writer thread to
//   end; so does the destructor, which drops a write still waiting.
// A copy that cannot be written is not reported: the text is still in the
// editor, and the buffer's own save reports its failure.
// Thread: user-interface thread; the writer thread touches only the store
// and the job handed over under the keeper's mutex.
#include "RecoveryStore.h"

#include "TextEncoding.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
    ~RecoveryKeeper() override;

    // Call after the text has been loaded; starts watching changes.
    void offer(UserDialogs& dialogs, QWidget* parent);
    void discard();
    void keep();

    const RecoveryStore& store() const { return store_; }

private:
    struct Job {
        bool save = false; // else remove
        TextEncoding encoding;
        QString widgetText; // turned into the editor's bytes on the writer thread
    };
    void onChanged();
    void writeNow();
    void hand(Job job);
    void stopWriter(bool finishPending);
    void writerLoop();

    SqlEditor& editor_;
    EditorBytes& bytes_;
    RecoveryStore store_;
    QTimer timer_;
    bool written_ = false;
    bool finished_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool stopping_ = false;
    std::thread writer_;
};

} // namespace tarnwick
