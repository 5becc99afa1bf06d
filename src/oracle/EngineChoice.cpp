#include "EngineChoice.h"

#include "OciEngine.h"
#include "SqlArea.h"
#include "SqliteEngine.h"

namespace tarnwick::oracle {

static bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isSqliteConnectString(const std::string& connectString) {
    return connectString.starts_with("sqlite:") || endsWith(connectString, ".db") ||
           endsWith(connectString, ".sqlite") || endsWith(connectString, ".sqlite3");
}

std::unique_ptr<EngineConnection> openEngine(const std::string& connectString,
                                             const std::string& logon, TextEncoding clientSet) {
    if (isSqliteConnectString(connectString))
        return sqlite::open(connectString, logon, clientSet);
    return oci::open(connectString, logon, clientSet);
}

void setEngineNoticeHandler(std::function<void(const std::string&)> handler) {
    sqlite::SqlArea::setNoticeHandler(std::move(handler));
}

} // namespace tarnwick::oracle
