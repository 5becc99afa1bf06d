#pragma once
// QString <-> CP932 bytes at the user-interface edge, with no line-end
// change. Characters CP932 cannot hold become '?'. Any thread.
#include <QString>
#include <string>
#include <string_view>

namespace tarnwick {

QString sjisToQString(std::string_view bytes);
std::string sjisFromQString(QStringView text);

} // namespace tarnwick
