#pragma once
// The title bar of the dictionary windows, which have a fixed size: the
// system menu, the minimise and the close button, no maximise button.
// CustomizeWindowHint makes these hints the whole set on every platform
// (without it a platform may add its default buttons).
// Thread: a constant, read from any thread.
#include <QtCore/qnamespace.h>

namespace tarnwick::dictionary {

inline constexpr Qt::WindowFlags FixedWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

} // namespace tarnwick::dictionary
