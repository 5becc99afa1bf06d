#pragma once
// The busy cursor for one block: on from construction until restore() or
// the end of the scope, whichever comes first, so it comes back on every
// path, an error included.
// Thread: user-interface thread.
#include "UserDialogs.h"

namespace tarnwick {

class BusyCursor {
public:
    explicit BusyCursor(UserDialogs& dialogs) : dialogs_(dialogs) { dialogs_.setBusyCursor(true); }
    ~BusyCursor() { restore(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void restore() {
        if (on_)
            dialogs_.setBusyCursor(false);
        on_ = false;
    }

private:
    UserDialogs& dialogs_;
    bool on_ = true;
};

} // namespace tarnwick
