#pragma once
// The fonts of the user interface: the Japanese Windows fonts every
// Japanese Windows has; where they are missing (Linux, a Windows of another
// language) the IPA fonts, Yu Gothic or Meiryo stand in.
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
