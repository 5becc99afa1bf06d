#include "SqliteEngine.h"

#include "Cp932Bytes.h"
#include "Cp932Utf8.h"
#include "PathKind.h"
#include "PrivateFiles.h"
#include "SqlArea.h"
#include "SqliteConnection.h"
#include "SqliteMessages.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>

namespace tarnwick::oracle::sqlite {

std::unique_ptr<EngineConnection> open(const std::string& connectString, const std::string& logon,
                                       TextEncoding clientSet) {
    constexpr std::string_view prefix = "sqlite:";
    bool create = connectString.starts_with(prefix);
    std::string shown = create ? connectString.substr(prefix.size()) : connectString;
    if (shown.empty())
        throw DatabaseError(cp932::toCp932("接続文字列 \"") + connectString +
                            cp932::toCp932("\" にデータベースファイルの名前がありません。"));
    std::string path = cp932::toUtf8(shown);

    using Kind = platform::PathKind::Kind;
    const platform::PathKind found = platform::kindOfPath(path);
    if (found.kind == Kind::Directory) {
        throw DatabaseError(
            shown + cp932::toCp932(" はディレクトリです。データベースファイルではありません。"));
    } else if (found.kind == Kind::Other) {
        throw DatabaseError(shown + cp932::toCp932(" は通常のファイルではありません。"));
    } else if (found.kind == Kind::Unknown) {
        int error = found.error;
        std::string why = error == ELOOP ? "シンボリックリンクが循環しているため"
                          : error == EACCES ? "たどる権限のないディレクトリがあるため"
                          : error == ENOTDIR ? "途中にディレクトリでないものがあるため"
                                             : "パスを調べられないため";
        throw DatabaseError(
            shown + cp932::toCp932(" は、" + why + "開けません（" + std::strerror(error) + "）。"));
    } else if (found.kind == Kind::Missing && !create) {
        throw DatabaseError(
            shown + cp932::toCp932(" というデータベースファイルはありません（接続文字列 sqlite:") +
            shown + cp932::toCp932(" なら作成します）。"));
    }

    sqlite3* db = nullptr;
    // Opened for writing even when the file is write-protected: SQLite then
    // opens that file read-only by itself, while the TEMP and SYS schemas of
    // the dictionary stay writable (SQLITE_OPEN_READONLY would make them
    // read-only too).
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw DatabaseError(shown + cp932::toCp932(" を開けません（" + message + "）。"));
    }
    sqlite3_busy_timeout(db, BusyTimeoutMs);

    // SQLite reads the file only now: tell a foreign file or a lock at once.
    sqlite3_stmt* probe = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM main.sqlite_schema", -1, &probe, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(probe);
        if (rc == SQLITE_ROW)
            rc = SQLITE_OK;
    }
    std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        if (rc == SQLITE_NOTADB)
            throw DatabaseError(
                shown + cp932::toCp932(" は SQLite のデータベースファイルではありません。"));
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            throw DatabaseError(shown + cp932::toCp932(" は他のプログラムがロックしています（" +
                                                       std::to_string(BusyTimeoutMs / 1000) +
                                                       " 秒待ちました）。"));
        throw DatabaseError(shown + ": " + cp932::toCp932(japaneseMessage(message)));
    }

    std::string user = cp932::upperAscii(logon.substr(0, logon.find('/')));
    auto area =
        std::make_unique<SqlArea>(SqlArea::historyFileFor(platform::privatefiles::resolved(path)));
    return std::make_unique<SqliteConnection>(db, user, std::move(area), clientSet);
}

} // namespace tarnwick::oracle::sqlite
