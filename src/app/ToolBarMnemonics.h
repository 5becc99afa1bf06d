#pragma once
// Alt + the mnemonic letter of a visible tool bar button clicks it, also
// when the menu bar has a title with the same letter: the button wins, and
// that menu stays reachable with the mouse. Qt gives tool bar buttons no
// mnemonics of their own, and an Alt+letter that both claim would be an
// ambiguous shortcut that runs neither.
// Thread: user-interface thread.
#include <QList>
#include <QObject>

class QAbstractButton;
class QWidget;

namespace tarnwick {

class ToolBarMnemonics : public QObject {
    Q_OBJECT
public:
    // Watches key events sent to `window` and its children.
    ToolBarMnemonics(QWidget* window, QList<QAbstractButton*> buttons);
    ~ToolBarMnemonics() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* buttonFor(QObject* receiver, QEvent* event) const;

    QWidget* window_;
    QList<QAbstractButton*> buttons_;
};

} // namespace tarnwick
