#pragma once
// Requests from outside that the program end, so that it can end as on its
// own Exit (writing what it must) instead of being killed.
// Linux: SIGTERM (a session logging out, `kill`), through a pipe that the
// signal handler writes to and a thread of this file reads.
// Windows: the console's Ctrl+C, Ctrl+Break and close, and a console
// session's logoff and shutdown (SetConsoleCtrlHandler; the system runs the
// handler on a thread of its own). The system ends the process as soon as
// the handler of a close, logoff or shutdown returns (and after a few
// seconds whatever it does), so that handler, once it has passed the
// request on, waits for the program to end by itself. The end of a
// desktop session reaches a program with windows as window messages
// (WM_QUERYENDSESSION, WM_ENDSESSION), which only the user-interface
// toolkit sees: where sessionEndComesToTheWindows() says so, the caller
// treats the toolkit's request to commit its data at the session's end as
// a request to end, and finishes the writing before it returns.
//
// Contract: installTerminationRequests() once, early in main(), on the main
// thread before any other thread starts; a request that arrives before
// watchTerminationRequests() is kept and passed on then.
// watchTerminationRequests(notify): `notify` is called once per request
// (requests close together may come as one), on a thread that is not the
// caller's and never in a signal handler; it should post the request to
// the thread that acts on it and return. unwatchTerminationRequests():
// once it returns, `notify` is neither running nor called again.
// Thread: as above; watch/unwatch from one thread.
#include <functional>

namespace tarnwick::platform {

void installTerminationRequests();

void watchTerminationRequests(std::function<void()> notify);

void unwatchTerminationRequests();

// Whether the end of the user's desktop session comes to the windows
// (Windows) rather than as a request above (Linux: SIGTERM).
bool sessionEndComesToTheWindows();

} // namespace tarnwick::platform
