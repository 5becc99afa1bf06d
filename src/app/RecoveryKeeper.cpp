#include "RecoveryKeeper.h"

#include "EditorBytes.h"
#include "ProcessAlive.h"
#include "SqlEditor.h"
#include "TextEncoding.h"
#include "UserDialogs.h"

#include <QFile>
#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick {
namespace {

std::optional<TextEncoding> encodingNamed(std::string_view name) {
    for (auto kind :
         {TextEncoding::Kind::ShiftJis, TextEncoding::Kind::Utf8, TextEncoding::Kind::EucJp,
          TextEncoding::Kind::Latin1, TextEncoding::Kind::Latin9, TextEncoding::Kind::Windows1252,
          TextEncoding::Kind::Ascii})
        if (TextEncoding(kind).name() == name)
            return TextEncoding(kind);
    return std::nullopt;
}

} // namespace

RecoveryKeeper::RecoveryKeeper(SqlEditor& editor, EditorBytes& bytes, RecoveryStore store,
                               std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent), editor_(editor), bytes_(bytes), store_(std::move(store)), timer_(this) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    connect(&timer_, &QTimer::timeout, this, &RecoveryKeeper::writeNow);
}

RecoveryKeeper::~RecoveryKeeper() {
    stopWriter(false);
}

void RecoveryKeeper::offer(UserDialogs& dialogs, QWidget* parent) {
    if (!store_.enabled())
        return;
    if (std::optional<RecoveryStore::Copy> copy = store_.load();
        copy &&
        (copy->pid == platform::currentProcessId() || !platform::runsThisProgram(copy->pid))) {
        std::optional<TextEncoding> encoding = encodingNamed(copy->encoding);
        bool sameSet = !encoding || *encoding == editor_.encoding();
        if (sameSet && copy->text == bytes_.text()) {
            store_.remove();
        } else {
            QString place = copy->key.starts_with("untitled:")
                                ? u"（編集バッファなし）"_s
                                : QFile::decodeName(copy->key.c_str());
            if (dialogs.askYesNo(
                    parent, u"復元"_s,
                    u"前回 Tarnwick が正常に終了しなかったため、保存されていない編集中のテキストが"
                    u"残っています。\n%1\n\n復元しますか？（「いいえ」を選ぶと、残っていたテキスト"
                    u"は削除されます）"_s.arg(place))) {
                if (!sameSet) {
                    // What was read, taken again in the copy's set, so that
                    // undo gives it back and the copy's bytes stay exact.
                    std::string read = bytes_.text();
                    editor_.setEncoding(*encoding);
                    bytes_.setText(read);
                }
                bytes_.replaceText(copy->text);
                editor_.document()->setModified(true);
                written_ = true;
            } else {
                store_.remove();
            }
        }
    }
    connect(editor_.document(), &QTextDocument::contentsChanged, this, &RecoveryKeeper::onChanged);
}

void RecoveryKeeper::onChanged() {
    if (!finished_)
        timer_.start();
}

void RecoveryKeeper::writeNow() {
    if (finished_)
        return;
    if (!editor_.document()->isModified()) {
        if (written_)
            hand(Job{});
        written_ = false;
        return;
    }
    hand(Job{true, editor_.encoding(), editor_.toPlainText()});
    written_ = true;
}

void RecoveryKeeper::hand(Job job) {
    if (!store_.enabled())
        return;
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(job);
    }
    if (!writer_.joinable())
        writer_ = std::thread([this] { writerLoop(); });
    wake_.notify_one();
}

void RecoveryKeeper::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_)
            return;
        Job job = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        if (job.save)
            store_.save(job.encoding.name(),
                        EditorBytes::fromWidgetText(job.widgetText, job.encoding));
        else
            store_.remove();
        lock.lock();
    }
}

void RecoveryKeeper::stopWriter(bool finishPending) {
    {
        std::lock_guard lock(mutex_);
        if (!finishPending)
            pending_.reset();
        stopping_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable())
        writer_.join();
}

void RecoveryKeeper::discard() {
    timer_.stop();
    finished_ = true;
    stopWriter(false);
    store_.remove();
}

void RecoveryKeeper::keep() {
    timer_.stop();
    if (!finished_ && editor_.document()->isModified())
        writeNow();
    finished_ = true;
    stopWriter(true);
}

} // namespace tarnwick
