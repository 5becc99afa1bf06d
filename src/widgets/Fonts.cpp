#include "Fonts.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::fonts {

void registerSubstitutions() {
    // The Japanese name first (a Japanese Windows lists it so), then the
    // English one, then fonts every Japanese Windows or Debian desktop has.
    QFont::insertSubstitutions(u"ＭＳ ゴシック"_s, QStringList{u"MS Gothic"_s, u"IPAGothic"_s,
                                                               u"Yu Gothic"_s, u"Meiryo"_s});
    QFont::insertSubstitutions(
        u"ＭＳ Ｐゴシック"_s,
        QStringList{u"MS PGothic"_s, u"IPAPGothic"_s, u"Yu Gothic UI"_s, u"Meiryo UI"_s});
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
