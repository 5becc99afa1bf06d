#pragma once
// QString <-> CP932 bytes at the user-interface edge, with no line-end
// change. Characters CP932 cannot hold become '?'. Any thread.
#include "TextEncoding.h"

#include <QString>
#include <string>
#include <string_view>

namespace tarnwick {

QString sjisToQString(std::string_view bytes);
std::string sjisFromQString(QStringView text);
// Bytes of any set (the database session's) as the user reads them, with no
// line-end change; Shift-JIS exactly as sjisToQString.
QString textToQString(std::string_view bytes, const TextEncoding& encoding);

} // namespace tarnwick
