#pragma once
// Tells the user, once each, what ConnectOnDemand or a failed call found
// out about the session: that the connection was lost (and with it the
// uncommitted work), or that the logon came with a warning. Each notice is
// shown in a message box and then dropped.
// Thread: user-interface thread.
#include "OracleState.h"

class QWidget;

namespace tarnwick {
class UserDialogs;
}

namespace tarnwick::oracle {

void showSessionNotices(OracleState& oracle, UserDialogs& dialogs, QWidget* parent);

} // namespace tarnwick::oracle
