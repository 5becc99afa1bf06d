#include "Sjis.h"

#include "Cp932.h"

namespace tarnwick {

QString sjisToQString(std::string_view bytes) {
    std::u16string text = cp932::decode(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

QString textToQString(std::string_view bytes, const TextEncoding& encoding) {
    if (encoding.kind() == TextEncoding::Kind::ShiftJis)
        return sjisToQString(bytes);
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    size_t units = encoding.decodeInto(bytes, reinterpret_cast<char16_t*>(text.data()), false);
    text.truncate(static_cast<qsizetype>(units));
    return text;
}

std::string sjisFromQString(QStringView text) {
    return cp932::encode(std::u16string_view(text.utf16(), static_cast<size_t>(text.size())));
}

} // namespace tarnwick
