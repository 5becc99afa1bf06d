#pragma once
// The general error report: every command handler runs through runGuarded().
// An exception that escapes the handler is shown in a modal message box with
// its text (titled "Tarnwick"), and the program goes on with the next event.
// Qt does not allow an exception to leave an event handler, so no handler
// may run outside this guard.
// Thread: user-interface thread (errorText: any).
#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace tarnwick {

class UserDialogs;

void runGuarded(UserDialogs& dialogs, QWidget* parent, const std::function<void()>& command);

// The text of an error as the user reads it. An error that names the set of
// its text (EncodedMessage) other than CP932 is read in that set. Errors of
// the database interface otherwise carry CP932 text, all others UTF-8:
// what() is read as UTF-8 where it is valid UTF-8 (ASCII included) and as
// CP932 otherwise, which no Japanese CP932 text is mistaken for. Running out of memory has a
// Japanese text of its own.
QString errorText(const std::exception& error);

} // namespace tarnwick
