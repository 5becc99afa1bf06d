#pragma once
// The fonts of the user interface. The Japanese Windows fonts named by the
// program are substituted with the IPA fonts where those are missing.
// Thread: user-interface thread.
#include <QFont>

namespace tarnwick::fonts {

// Call once after the application object exists.
void registerSubstitutions();
// "ＭＳ Ｐゴシック", 12 pixels: the window font.
QFont windowFont();
// "ＭＳ ゴシック", 12 pixels: the editor, the status bar and the font
// dialog's first font.
QFont editorFont();

} // namespace tarnwick::fonts
