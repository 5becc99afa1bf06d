#pragma once
// Process-wide settings that must be in place before the application object
// exists, kept in one place for the platforms.
//
// Today: nothing the password store's libraries could launch outlives the
// program (platform::preventBusLaunch says how, per platform).
// Thread: main thread, before QApplication and before any other thread.
namespace tarnwick::startup {

void applyStartupEnvironment();

} // namespace tarnwick::startup
