#pragma once
// Every message box, question, input box, font dialog and the busy cursor reaches the user through
// this seam, so tests can answer them without real dialogs. Thread: user-interface thread.
#include <QFont>
#include <QString>
#include <optional>

class QWidget;

namespace tarnwick {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // Modal message box with an OK button.
    virtual void showMessage(QWidget* parent, const QString& title, const QString& text) = 0;
    // Modal input box with "OK" and "ｷｬﾝｾﾙ": OK gives the field's text, Cancel
    // gives `value` unchanged. `masked` hides what is typed.
    virtual QString inputText(QWidget* parent, const QString& caption, const QString& prompt,
                              const QString& value, bool masked) = 0;
    // Modal font dialog opened on `initial`; none when cancelled.
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    // Modal question with Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    // The application-wide busy cursor: on shows the hourglass, off restores
    // the cursor that was in force before. Calls nest in pairs.
    virtual void setBusyCursor(bool on) = 0;
};

} // namespace tarnwick
