#pragma once
// Process-wide settings that must be in place before the application object
// exists, kept in one place for the platforms.
//
// Linux: without DBUS_SESSION_BUS_ADDRESS, the D-Bus libraries that Qt and
// the keyring use launch a session bus of their own on the X display
// (dbus-launch --autolaunch), which stays behind after the program ends.
// Then the address is set to "disabled:", which libdbus and GIO both refuse
// at once ("unknown address type") without launching anything: the program
// runs without a session bus, as it does where none answers.
// Windows: nothing to do.
// Thread: main thread, before QApplication and before any other thread.
namespace tarnwick::startup {

void applyStartupEnvironment();

} // namespace tarnwick::startup
