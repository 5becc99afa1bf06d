#include "Fonts.h"

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::fonts {

void registerSubstitutions() {
    QFont::insertSubstitution(u"ＭＳ ゴシック"_s, u"IPAGothic"_s);
    QFont::insertSubstitution(u"ＭＳ Ｐゴシック"_s, u"IPAPGothic"_s);
}

QFont windowFont() {
    QFont font(u"ＭＳ Ｐゴシック"_s);
    font.setPixelSize(12);
    return font;
}

QFont editorFont() {
    QFont font(u"ＭＳ ゴシック"_s);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    return font;
}

} // namespace tarnwick::fonts
