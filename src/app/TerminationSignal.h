#pragma once
// A request from outside to end the program (TerminationRequests.h: SIGTERM
// on Linux; the console's Ctrl+C or close on Windows, and there the end of
// the desktop session) closes the main window (Form1::terminate), so the
// edit buffer and the settings are written as on Exit, but nothing waits
// for the user.
// install() must run early in main(), before the application object; a
// request that arrives before the event loop runs is kept and handled once
// it runs. At the session's end on Windows, received() is emitted within
// the toolkit's commitDataRequest, so the buffer is written before the
// system may end the process.
// Thread: install() and the constructor on the main thread before any other
// thread starts; received() is emitted on the user-interface thread.
#include <QObject>

namespace tarnwick {

class TerminationSignal : public QObject {
    Q_OBJECT
public:
    static void install();
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

signals:
    void received();
};

} // namespace tarnwick
