// The statement history: its files opened, set aside when damaged, and the
// notices of what could not be written (SqlArea.h; writing and merging are
// in SqlAreaMerge.cpp).
#include "SqlArea.h"

#include "DateFormat.h"
#include "FileSizeLimit.h"
#include "NativePath.h"
#include "PrivateFiles.h"
#include "RecordStatement.h"
#include "UserFolders.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

namespace tarnwick::oracle::sqlite {

namespace privatefiles = platform::privatefiles;
using history::isDamage;
using history::ok;
using history::Statement;

namespace {

constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, "
    "created TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS statements(id INTEGER PRIMARY KEY, hash INTEGER NOT NULL, "
    "sql_text TEXT NOT NULL, first_load_time TEXT NOT NULL, parsing_user_id INTEGER NOT NULL, "
    "executions INTEGER NOT NULL, last_run INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS statements_hash ON statements(hash);"
    "CREATE INDEX IF NOT EXISTS statements_last_run ON statements(last_run);"
    "CREATE INDEX IF NOT EXISTS statements_user ON statements(parsing_user_id, "
    "first_load_time);"
    // How far each file of pending records has been merged (PendingRecords).
    "CREATE TABLE IF NOT EXISTS merged(file TEXT PRIMARY KEY, upto INTEGER NOT NULL);"
    "PRAGMA user_version = 2;";
constexpr int SchemaVersion = 2;

std::mutex noticeMutex;
SqlArea::NoticeHandler noticeHandler;
std::set<std::string> toldFiles;

std::string fileNamePart(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return name.substr(0, 64);
}

} // namespace

std::string SqlArea::historyFileFor(const std::string& canonicalDatabasePath) {
    const std::string base = platform::userDataFolder();
    if (base.empty())
        return {};
    // FNV-1a of the path tells apart databases of the same name.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : canonicalDatabasePath)
        hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return base + "/tarnwick/sqlarea/" + fileNamePart(canonicalDatabasePath) + "-" + hex +
           ".sqlite";
}

std::int64_t SqlArea::textHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return static_cast<std::int64_t>(hash);
}

void SqlArea::setNoticeHandler(NoticeHandler handler) {
    std::lock_guard lock(noticeMutex);
    noticeHandler = std::move(handler);
}

SqlArea::SqlArea(const std::string& historyFile) : path_(historyFile) {
    if (path_.empty()) {
        openMemory();
        reader_ = writer_;
        return;
    }
    platform::failWritesPastSizeLimit();
    Open result = openFile();
    if (result == Open::Damaged) {
        setAside();
        result = openFile();
    }
    if (result != Open::Ok || !startMerging())
        useMemory();
}

SqlArea::~SqlArea() {
    if (merger_.joinable()) {
        {
            std::lock_guard lock(mergeMutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        merger_.join();
    }
    if (pending_) {
        bool all = false;
        {
            std::lock_guard lock(mergeMutex_);
            all = mergedTo_ >= pending_->written();
        }
        // What could not be merged stays for the next process; the file
        // goes before its mark, so it is never merged twice.
        if (all) {
            pending_->remove();
            std::lock_guard lock(writeMutex_);
            if (writer_) {
                Statement forget(writer_, "DELETE FROM merged WHERE file = ?1");
                std::string name = pending_->path().substr(pending_->path().rfind('/') + 1);
                forget.text(1, name);
                forget.step();
            }
        }
        pending_.reset();
    }
    closeReader();
    closeWriter();
}

void SqlArea::closeWriter() {
    sqlite3_close_v2(writer_);
    writer_ = nullptr;
}

void SqlArea::closeReader() {
    if (reader_ != writer_)
        sqlite3_close_v2(reader_); // statements still open keep it until they end
    reader_ = nullptr;
}

SqlArea::Open SqlArea::openFile() {
    closeReader();
    Open result = openWriter();
    if (result != Open::Ok)
        return result;
    int rc = openReader();
    if (rc == SQLITE_OK)
        return Open::Ok;
    reason_ = unwritable(reader_ ? sqlite3_errmsg(reader_) : sqlite3_errstr(rc));
    closeReader();
    closeWriter();
    return isDamage(rc) ? Open::Damaged : Open::Unwritable;
}

SqlArea::Open SqlArea::openWriter() {
    closeWriter();
    memory_ = false;
    if (!prepareFolders())
        return Open::Unwritable;
    // Nothing is followed or chmod'ed: a link here, whatever it points to,
    // may have been planted to make the history write into another file.
    for (const char* part : {"", "-wal", "-shm"}) {
        privatefiles::Entry entry = privatefiles::inspect(path_ + part);
        if (!entry.refusal.empty()) {
            reason_ = entry.refusal;
            return Open::Unwritable;
        }
        if (entry.kind == privatefiles::Kind::Other) {
            if (*part == '\0')
                return Open::Damaged;
            reason_ = path_ + part + " は通常のファイルではありません。";
            return Open::Unwritable;
        }
    }
    if (privatefiles::inspect(path_).kind == privatefiles::Kind::Missing) {
        // Made here with its mode, so it is never readable by others; the
        // log files SQLite makes take the mode of the file. Another process
        // may make it at the same moment; SQLite, following no link, opens
        // only a file.
        std::string why = privatefiles::createPrivateFile(path_);
        if (!why.empty() && privatefiles::inspect(path_).kind != privatefiles::Kind::File) {
            reason_ = why;
            return Open::Unwritable;
        }
    }

    // Another process opening the history at the same moment may hold the
    // lock that a new file's switch to WAL or its schema needs, and SQLite
    // answers "database is locked" there without its busy wait: tried again
    // until the busy timeout has passed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMs);
    for (;;) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
        int rc = sqlite3_open_v2(path_.c_str(), &writer_, flags, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(writer_, BusyTimeoutMs);
            sqlite3_extended_result_codes(writer_, 1);
            rc = sqlite3_exec(writer_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK && sqlite3_db_readonly(writer_, "main") == 1)
            rc = SQLITE_READONLY;
        int version = 0;
        if (rc == SQLITE_OK) {
            Statement v(writer_, "PRAGMA user_version");
            rc = v.step();
            if (rc == SQLITE_ROW) {
                version = sqlite3_column_int(v.stmt, 0);
                rc = SQLITE_OK;
            }
        }
        if (rc == SQLITE_OK && version < SchemaVersion) {
            rc = sqlite3_exec(writer_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(writer_, Schema, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(writer_, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK && !sqlite3_get_autocommit(writer_))
                sqlite3_exec(writer_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK)
            sqlite3_exec(writer_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return Open::Ok;
        const int primary = rc & 0xff;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) &&
            std::chrono::steady_clock::now() < deadline) {
            closeWriter();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        reason_ = unwritable(writer_ ? sqlite3_errmsg(writer_) : sqlite3_errstr(rc));
        closeWriter();
        return isDamage(rc) ? Open::Damaged : Open::Unwritable;
    }
}

int SqlArea::openReader() {
    closeReader();
    int rc = sqlite3_open_v2(path_.c_str(), &reader_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(reader_, BusyTimeoutMs);
        rc = sqlite3_exec(reader_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    }
    return rc;
}

void SqlArea::openMemory() {
    closeWriter();
    // Shared by the reader's thread and the merging one: serialised.
    if (sqlite3_open_v2(":memory:", &writer_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(writer_, Schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(writer_);
        writer_ = nullptr;
    }
    memory_ = true;
}

void SqlArea::useMemory() {
    closeReader();
    openMemory();
    reader_ = writer_;
    notifyMemory();
}

void SqlArea::notifyMemory() {
    notify(Trouble, "SQL実行履歴をファイルに保存できないため、このセッションの間だけメモリに"
                    "残します。文はこれまでどおり実行できます。\n" +
                        reason_);
}

bool SqlArea::prepareFolders() {
    // Only the last two levels are the program's; the data folder itself may
    // be missing on a fresh system, and links above ours are the user's own
    // set-up: resolved, so that SQLite, told to follow no link, meets none.
    const size_t fileSlash = path_.rfind('/');
    const size_t ownSlash = fileSlash > 0 ? path_.rfind('/', fileSlash - 1) : std::string::npos;
    const size_t dataSlash =
        ownSlash > 0 && ownSlash != std::string::npos ? path_.rfind('/', ownSlash - 1) : ownSlash;
    if (dataSlash == std::string::npos || dataSlash == 0) {
        reason_ = path_ + " は履歴を置けるパスではありません。";
        return false;
    }
    const std::string dataDir = path_.substr(0, dataSlash);
    reason_ = privatefiles::makeFolders(dataDir);
    if (!reason_.empty())
        return false;
    // Changed only on the first open, before the merging thread starts.
    if (std::string resolved = privatefiles::resolved(dataDir) + path_.substr(dataSlash);
        resolved != path_)
        path_ = resolved;
    const std::string dir = path_.substr(0, path_.rfind('/'));
    for (const std::string& own : {dir.substr(0, dir.rfind('/')), dir}) {
        reason_ = privatefiles::usePrivateFolder(own);
        if (!reason_.empty())
            return false;
    }
    return true;
}

std::string SqlArea::unwritable(const std::string& words) const {
    return path_ + " を作成または書き込みできません（" + words + "）。";
}

void SqlArea::setAside() {
    closeWriter();
    char stamp[32];
    DateTime t = now();
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::string aside = path_ + ".damaged-" + stamp;
    std::error_code error;
    for (int k = 2; std::filesystem::exists(platform::toPath(aside), error); ++k)
        aside = path_ + ".damaged-" + stamp + "-" + std::to_string(k);
    std::filesystem::rename(platform::toPath(path_), platform::toPath(aside), error);
    if (error) {
        reason_ = path_ + " は壊れていますが、別の名前に移せません（" + error.message() + "）。";
        return;
    }
    for (const char* log : {"-wal", "-shm"})
        std::filesystem::rename(platform::toPath(path_ + log), platform::toPath(aside + log),
                                error);
    notify(aside,
           "SQL実行履歴のファイルが壊れていたため、" + aside + " に移して新しい履歴を始めます。");
}

void SqlArea::damaged() {
    std::lock_guard lock(writeMutex_);
    if (memory_)
        return; // memory: nothing to set aside
    closeReader();
    setAside();
    if (openFile() != Open::Ok)
        useMemory();
    readerStale_ = false;
    logOnWriter();
}

void SqlArea::notify(const std::string& about, const std::string& text) {
    NoticeHandler handler;
    {
        std::lock_guard lock(noticeMutex);
        if (!toldFiles.insert(path_ + "\n" + about).second)
            return;
        handler = noticeHandler;
    }
    if (handler)
        handler(text);
    else
        std::cerr << "tarnwick: " << text << '\n';
}

void SqlArea::notifyUnwritable(const std::string& words, bool kept) {
    notify(Trouble, std::string("SQL実行履歴に書き込めません。文はこれまでどおり実行します。") +
                        (kept ? "書き込めなかった記録は残しておき、あとで書き込み直します。"
                              : "書き込めなかった記録は履歴に残りません。") +
                        "\n（" + path_ + ": " + words + "）");
}

void SqlArea::logOn(const std::string& user) {
    std::lock_guard lock(writeMutex_);
    user_ = user;
    logOnWriter();
}

bool SqlArea::logOnWriter() {
    userId_ = 0;
    if (!writer_ || user_.empty())
        return false;
    std::string created = isoText(now());
    Statement insert(writer_, "INSERT OR IGNORE INTO users(name, created) VALUES(?1, ?2)");
    insert.text(1, user_);
    insert.text(2, created);
    if (int rc = insert.step(); !ok(rc))
        notifyUnwritable(sqlite3_errmsg(writer_), false);
    Statement select(writer_, "SELECT id FROM users WHERE name = ?1");
    select.text(1, user_);
    if (select.step() != SQLITE_ROW)
        return false;
    userId_ = sqlite3_column_int64(select.stmt, 0);
    return true;
}

} // namespace tarnwick::oracle::sqlite
