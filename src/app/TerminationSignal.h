#pragma once
// SIGTERM (a session logging out, `kill`) closes the main window
// (Form1::terminate), so the edit buffer and the settings are written as on
// Exit, but nothing waits for the user.
// install() must run early in main(), before the application object; a
// signal that arrives before the event loop runs is kept and handled once it
// runs.
// Thread: install() and the constructor on the main thread before any other
// thread starts; received() is emitted on the user-interface thread.
#include <QObject>

class QSocketNotifier;

namespace tarnwick {

class TerminationSignal : public QObject {
    Q_OBJECT
public:
    static void install();
    explicit TerminationSignal(QObject* parent = nullptr);

signals:
    void received();

private:
    void drain();

    QSocketNotifier* notifier_;
};

} // namespace tarnwick
