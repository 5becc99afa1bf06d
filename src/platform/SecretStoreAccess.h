#pragma once
// Whether the platform's password store can be asked, and what keeps its
// libraries from starting services that outlive the program.
//
// Linux: the store (Secret Service: GNOME Keyring, KWallet) is reached over
// the D-Bus session bus. Without DBUS_SESSION_BUS_ADDRESS, the D-Bus
// libraries that Qt and the keyring use launch a bus of their own on the X
// display (dbus-launch --autolaunch), which stays behind after the program
// ends; preventBusLaunch() then sets the address to "disabled:", which libdbus
// and GIO refuse at once without launching anything, and storeReachable()
// is false: the program runs without a store.
// Windows: the Credential Manager belongs to the user's logon session and is
// always there; nothing to prevent.
// Thread: preventBusLaunch() on the main thread before the application object
// and any other thread exist; storeReachable() from any thread.
namespace tarnwick::platform {

void preventBusLaunch();
bool storeReachable();

} // namespace tarnwick::platform
