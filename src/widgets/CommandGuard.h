#pragma once
// The general error report: every command handler runs through runGuarded().
// An exception that escapes the handler is shown in a modal message box with
// its text (titled "Tarnwick"), and the program goes on with the next event.
// Qt does not allow an exception to leave an event handler, so no handler
// may run outside this guard.
// Thread: user-interface thread.
#include <functional>

class QWidget;

namespace tarnwick {

class UserDialogs;

void runGuarded(UserDialogs& dialogs, QWidget* parent, const std::function<void()>& command);

} // namespace tarnwick
