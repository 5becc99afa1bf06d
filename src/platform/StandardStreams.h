#pragma once
// The standard streams as descriptors, carrying bytes unchanged: on Windows
// the C runtime would otherwise turn LF into CR LF on output and stop input
// at a Ctrl-Z, so useBinaryStandardStreams() sets them to binary mode; on
// Linux streams are bytes already and it does nothing.
// Thread: call useBinaryStandardStreams() once at the start of main.
namespace tarnwick::platform {

constexpr int StandardInput = 0;
constexpr int StandardOutput = 1;
constexpr int StandardError = 2;

void useBinaryStandardStreams();

} // namespace tarnwick::platform
