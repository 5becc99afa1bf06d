#include "SqlArea.h"

#include "DateFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::oracle::sqlite {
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
    "PRAGMA user_version = 1;";

std::mutex noticeMutex;
SqlArea::NoticeHandler noticeHandler;
std::set<std::string> toldFiles;

std::string loadTime(const DateTime& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d/%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second);
    return buf;
}

bool makeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
    }
    return false;
}

std::string fileNamePart(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return name.substr(0, 64);
}

bool isDamage(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// A prepared statement on one connection, finalized at the end of scope.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    int rc;
    Statement(sqlite3* db, const char* sql) {
        rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void text(int k, std::string_view value) {
        sqlite3_bind_text64(stmt, k, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    void number(int k, std::int64_t value) { sqlite3_bind_int64(stmt, k, value); }
    // SQLITE_DONE or SQLITE_ROW on success.
    int step() { return rc == SQLITE_OK ? sqlite3_step(stmt) : rc; }
};

bool ok(int rc) {
    return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW;
}

} // namespace

std::string SqlArea::historyFileFor(const std::string& canonicalDatabasePath) {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = std::string(home) + "/.local/share";
    else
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
        return;
    }
    Open result = openFile();
    if (result == Open::Damaged) {
        setAside();
        result = openFile();
    }
    if (result != Open::Ok) {
        notify("SQL実行履歴のファイルを作成または書き込みできないため、履歴はこのセッションの間だけ"
               "メモリに残ります。文はこれまでどおり実行できます。",
               lastWords_);
        openMemory();
    }
}

SqlArea::~SqlArea() {
    close();
}

void SqlArea::close() {
    if (reader_ != writer_)
        sqlite3_close_v2(reader_); // statements still open keep it until they end
    sqlite3_close_v2(writer_);
    reader_ = writer_ = nullptr;
}

SqlArea::Open SqlArea::openFile() {
    close();
    // Create the directories down to the file's (only the last two levels
    // are ours; the data directory itself may be missing on a fresh system).
    std::string dir = path_.substr(0, path_.rfind('/'));
    std::string tarnwickDir = dir.substr(0, dir.rfind('/'));
    std::string dataDir = tarnwickDir.substr(0, tarnwickDir.rfind('/'));
    for (size_t slash = 1; slash != std::string::npos && slash < dataDir.size();
         slash = dataDir.find('/', slash + 1))
        makeDirectory(dataDir.substr(0, slash));
    if (!makeDirectory(dataDir) || !makeDirectory(tarnwickDir) || !makeDirectory(dir)) {
        lastWords_ = dir + ": " + std::strerror(errno);
        return Open::Unwritable;
    }
    chmod(dir.c_str(), 0700);

    struct stat st {};
    if (stat(path_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return Open::Damaged;
        chmod(path_.c_str(), 0600);
    } else {
        // Made here with its mode, so it is never readable by others; the
        // log files SQLite makes take the mode of the file.
        int fd = ::open(path_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            lastWords_ = path_ + ": " + std::strerror(errno);
            return Open::Unwritable;
        }
        if (fd >= 0)
            ::close(fd);
    }

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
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
    if (rc == SQLITE_OK && version < 1) {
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
        rc = sqlite3_open_v2(path_.c_str(), &reader_, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(reader_, BusyTimeoutMs);
        rc = sqlite3_exec(reader_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        return Open::Ok;
    lastWords_ = writer_ ? sqlite3_errmsg(writer_) : sqlite3_errstr(rc);
    if (reader_ && rc != SQLITE_OK && sqlite3_errcode(reader_) != SQLITE_OK)
        lastWords_ = sqlite3_errmsg(reader_);
    lastWords_ = path_ + ": " + lastWords_;
    close();
    return isDamage(rc) ? Open::Damaged : Open::Unwritable;
}

void SqlArea::openMemory() {
    close();
    if (sqlite3_open_v2(":memory:", &writer_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(writer_, Schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(writer_);
        writer_ = nullptr;
    }
    reader_ = writer_;
}

void SqlArea::setAside() {
    close();
    char stamp[32];
    DateTime t = now();
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::string aside = path_ + ".damaged-" + stamp;
    for (int k = 2; access(aside.c_str(), F_OK) == 0; ++k)
        aside = path_ + ".damaged-" + stamp + "-" + std::to_string(k);
    if (std::rename(path_.c_str(), aside.c_str()) != 0) {
        lastWords_ = path_ + ": " + std::strerror(errno);
        return;
    }
    for (const char* log : {"-wal", "-shm"})
        std::rename((path_ + log).c_str(), (aside + log).c_str());
    notify("SQL実行履歴のファイルが壊れていたため、" + aside + " に移して新しい履歴を始めます。",
           {});
}

void SqlArea::damaged() {
    if (reader_ == writer_)
        return; // memory: nothing to set aside
    setAside();
    if (openFile() != Open::Ok)
        openMemory();
    if (!user_.empty())
        logOn(user_);
}

void SqlArea::notify(const std::string& what, const std::string& sqliteWords) {
    std::string text = sqliteWords.empty() ? what : what + "\n(" + sqliteWords + ")";
    NoticeHandler handler;
    {
        std::lock_guard lock(noticeMutex);
        if (!toldFiles.insert(path_ + "\n" + what).second)
            return;
        handler = noticeHandler;
    }
    if (handler)
        handler(text);
    else
        std::cerr << "tarnwick: " << text << '\n';
}

void SqlArea::logOn(const std::string& user) {
    user_ = user;
    userId_ = 0;
    if (!writer_)
        return;
    std::string created = isoText(now());
    Statement insert(writer_, "INSERT OR IGNORE INTO users(name, created) VALUES(?1, ?2)");
    insert.text(1, user);
    insert.text(2, created);
    int rc = insert.step();
    if (!ok(rc))
        notify("SQL実行履歴に書き込めません。文はこれまでどおり実行しますが、履歴には残りません。",
               path_ + ": " + sqlite3_errmsg(writer_));
    Statement select(writer_, "SELECT id FROM users WHERE name = ?1");
    select.text(1, user);
    if (select.step() == SQLITE_ROW)
        userId_ = sqlite3_column_int64(select.stmt, 0);
}

bool SqlArea::recordOnce(std::string_view text, int& rc) {
    rc = sqlite3_exec(writer_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return false;
    std::int64_t hash = textHash(text);
    {
        Statement update(writer_,
                         "UPDATE statements SET executions = CASE WHEN executions >= "
                         "9223372036854775807 THEN 9223372036854775807 ELSE executions + 1 END, "
                         "last_run = (SELECT max(last_run) FROM statements) + 1 "
                         "WHERE hash = ?1 AND sql_text = ?2");
        update.number(1, hash);
        update.text(2, text);
        rc = update.step();
    }
    if (ok(rc) && sqlite3_changes(writer_) == 0) {
        std::string loaded = loadTime(now());
        Statement insert(writer_,
                         "INSERT INTO statements(hash, sql_text, first_load_time, "
                         "parsing_user_id, executions, last_run) VALUES(?1, ?2, ?3, ?4, 1, "
                         "coalesce((SELECT max(last_run) FROM statements), 0) + 1)");
        insert.number(1, hash);
        insert.text(2, text);
        insert.text(3, loaded);
        insert.number(4, userId_);
        rc = insert.step();
        if (ok(rc)) {
            // Keeps the MaxStatements most recently run.
            Statement prune(writer_, "DELETE FROM statements WHERE id IN (SELECT id FROM "
                                     "statements ORDER BY last_run LIMIT max(0, (SELECT "
                                     "count(*) FROM statements) - ?1))");
            prune.number(1, static_cast<std::int64_t>(MaxStatements));
            rc = prune.step();
        }
    }
    if (ok(rc))
        rc = sqlite3_exec(writer_, "COMMIT", nullptr, nullptr, nullptr);
    if (ok(rc))
        return true;
    if (!sqlite3_get_autocommit(writer_))
        sqlite3_exec(writer_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void SqlArea::record(std::string_view text) {
    if (text.size() > MaxTextBytes) {
        size_t cut = MaxTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut; // keep UTF-8 characters whole
        text = text.substr(0, cut);
    }
    if (!writer_)
        return;
    int rc = SQLITE_OK;
    if (recordOnce(text, rc))
        return;
    if (isDamage(rc) && reader_ != writer_) {
        damaged();
        if (recordOnce(text, rc))
            return;
    }
    notify("SQL実行履歴に書き込めません。文はこれまでどおり実行しますが、履歴には残りません。",
           path_ + ": " + (writer_ ? sqlite3_errmsg(writer_) : sqlite3_errstr(rc)));
}

} // namespace tarnwick::oracle::sqlite
