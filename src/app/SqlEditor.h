#pragma once
// The SQL editor widget: plain text, no wrap, both scroll bars, Tab types a
// tab. Text that CP932 cannot hold is turned into what it reads back as
// ('?' for an emoji) when it enters the editor by typing, input method,
// paste or drop, so what the screen shows is always what the bytes hold.
// Thread: user-interface thread.
#include <QPlainTextEdit>

namespace tarnwick {

class SqlEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SqlEditor(QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

} // namespace tarnwick
