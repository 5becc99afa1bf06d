#pragma once
// The engine's record of the statements it ran and of the users that logged
// on, as a server's shared pool and user list show them: one entry per
// distinct statement text (its first load time, parsing user and execution
// count), one per user (name, id, creation time). Texts are UTF-8.
//
// The record is a SQLite database of its own, one per database file, under
// $XDG_DATA_HOME/tarnwick/sqlarea/ (by default ~/.local/share/tarnwick/
// sqlarea/), never the user's database: write-ahead log, a busy timeout, and
// one small transaction per statement recorded. So several processes merge
// their statements and counts, a killed process loses at most the statement
// it was recording, and nothing of the record is held in memory: readers
// (the SYS.V_$SQLAREA and ALL_USERS tables of the dictionary) query the
// file through reader(). The directory is made 0700, the file 0600 (its
// log files take the same mode).
//
// Faults: a file SQLite calls corrupt or not a database, or something other
// than a regular file in its place, is set aside (renamed to
// "<name>.damaged-<time>", with its log files) and a new record started. A
// record that cannot be written (no directory, a read-only one, a full
// disk) is reported once per file and process through the notice handler;
// the statements still run. Without a usable directory the record lives in
// memory for the session.
//
// Bounds: at most MaxStatements entries (the least recently run go first)
// and MaxTextBytes per text (a longer text is recorded by its beginning).
// Execution counts stop at the largest 64-bit integer.
//
// Thread: one thread at a time (the connection's call lock), except
// setNoticeHandler, for start-up.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;

namespace tarnwick::oracle::sqlite {

class SqlArea {
public:
    static constexpr size_t MaxStatements = 10000;
    static constexpr size_t MaxTextBytes = 64 * 1024;
    // How long a write waits for another process's transaction.
    static constexpr int BusyTimeoutMs = 5000;

    // historyFile: where the record is kept; empty for memory only.
    explicit SqlArea(const std::string& historyFile);
    ~SqlArea();
    SqlArea(const SqlArea&) = delete;
    SqlArea& operator=(const SqlArea&) = delete;

    // The file for a database file (its canonical path) under the data
    // directory of the environment; empty when there is no such directory.
    static std::string historyFileFor(const std::string& canonicalDatabasePath);

    // Receives what the user must be told about a record (Japanese, UTF-8,
    // SQLite's own words after it). Called on the thread that records. With
    // none set, the text goes to standard error.
    using NoticeHandler = std::function<void(const std::string& utf8Text)>;
    static void setNoticeHandler(NoticeHandler handler);

    // Makes `user` the parsing user of what record() adds, adding the user
    // on first logon.
    void logOn(const std::string& user);
    void record(std::string_view text);

    // The connection to read the record on, tables
    //   statements(id, hash, sql_text, first_load_time, parsing_user_id,
    //              executions, last_run)  hash = textHash(sql_text)
    //   users(id, name, created)
    // Statements on it may outlive a later set-aside (the old file stays
    // readable until they end); null when there is no record at all.
    sqlite3* reader() const { return reader_; }
    static std::int64_t textHash(std::string_view text);

    // Sets the record aside and starts a new one after a reader found it
    // damaged (SQLITE_CORRUPT, SQLITE_NOTADB).
    void damaged();

private:
    enum class Open { Ok, Damaged, Unwritable };
    Open openFile();
    void openMemory();
    void close();
    void setAside();
    bool recordOnce(std::string_view text, int& rc);
    void notify(const std::string& what, const std::string& sqliteWords);

    std::string path_;
    std::string lastWords_; // why the last open failed
    std::string user_;
    std::int64_t userId_ = 0;
    sqlite3* writer_ = nullptr;
    sqlite3* reader_ = nullptr; // writer_ itself in memory
};

} // namespace tarnwick::oracle::sqlite
