#include "ToolBarMnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace tarnwick {

ToolBarMnemonics::ToolBarMnemonics(QWidget* window, QList<QAbstractButton*> buttons)
    : QObject(window), window_(window), buttons_(std::move(buttons)) {
    // The key goes to whichever child has the focus, so the filter sits on
    // the application and keeps to this window's widgets.
    qApp->installEventFilter(this);
}

ToolBarMnemonics::~ToolBarMnemonics() {
    qApp->removeEventFilter(this);
}

QAbstractButton* ToolBarMnemonics::buttonFor(QObject* receiver, QEvent* event) const {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != window_)
        return nullptr;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::AltModifier)
        return nullptr;
    QKeySequence pressed(key->keyCombination());
    for (QAbstractButton* button : buttons_)
        if (button->isVisible() && button->isEnabled() &&
            QKeySequence::mnemonic(button->text()) == pressed)
            return button;
    return nullptr;
}

bool ToolBarMnemonics::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Claiming the key here keeps the shortcut map (menu bar titles and
        // the buttons' own ambiguous shortcuts) from handling it.
        if (buttonFor(watched, event)) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        if (QAbstractButton* button = buttonFor(watched, event)) {
            button->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
