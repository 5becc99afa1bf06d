#pragma once
// The engine's record of the statements it ran and of the users that logged
// on, as a server's shared pool and user list show them: one entry per
// distinct statement text (its first load time, parsing user and execution
// count), one per user (name, id, creation time). Texts are UTF-8.
//
// The record is a SQLite database of its own, one per database file, under
// $XDG_DATA_HOME/tarnwick/sqlarea/ (by default ~/.local/share/tarnwick/
// sqlarea/), never the user's database: write-ahead log and a busy timeout,
// so several processes merge their statements and counts. Recording a
// statement costs the statement's caller a copy into a file mapped in memory
// beside the record (PendingRecords); a thread of the record's own merges
// those into the record moments later, many in one transaction. A killed
// process thus loses at most the statement it was recording: what it left
// is merged by the next process that opens the record, once. Nothing of the
// record is held in memory: readers (the SYS.V_$SQLAREA and ALL_USERS tables
// of the dictionary) query the file through reader(), which first waits for
// what was recorded before. The directories tarnwick/ and sqlarea/ are made
// 0700, the files 0600 (the log files take the same mode).
//
// Trust: the record is kept only where no one else could have planted a
// link (PrivateFiles.h). A link in the place of the file, its log files or
// the two directories, whatever it points to, a directory not owned by the
// user or writable by group or others, a file of another user: the record
// lives in memory for the session instead, said once with the reason. No
// existing file or directory has its mode changed.
//
// Faults: a file SQLite calls corrupt or not a database, or something other
// than a regular file (or a link) in its place, is set aside (renamed to
// "<name>.damaged-<time>", with its log files) and a new record started.
// Writes past a file-size limit fail with an error, never a signal (the
// constructor makes sure of it). Without a usable directory or file, or
// without room for the pending file, the record lives in memory for the
// session. A merge that fails (a full disk) keeps what could not be merged in
// its file for a later try, by this process or the next. Either is said
// once per file and process through the notice handler, Japanese first and
// SQLite's or the system's words after it; the statements still run.
//
// Bounds: at most MaxStatements entries (the least recently run go first)
// and MaxTextBytes per text (a longer text is recorded by its beginning).
// Execution counts stop at the largest 64-bit integer.
//
// Thread: one thread at a time (the connection's call lock), except
// setNoticeHandler, for start-up. The notice handler may be called on the
// record's own thread.
#include "PendingRecords.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

    // The connection to read the record on, after what was recorded before
    // has been merged (or the merge has failed); tables
    //   statements(id, hash, sql_text, first_load_time, parsing_user_id,
    //              executions, last_run)  hash = textHash(sql_text)
    //   users(id, name, created)
    // Statements on it may outlive a later set-aside (the old file stays
    // readable until they end); null when there is no record at all.
    sqlite3* reader();
    static std::int64_t textHash(std::string_view text);

    // Sets the record aside and starts a new one after a reader found it
    // damaged (SQLITE_CORRUPT, SQLITE_NOTADB).
    void damaged();

private:
    using Entry = PendingRecords::Entry;
    enum class Open { Ok, Damaged, Unwritable };
    // A notice's subject: trouble with the file is said once, whatever it
    // is; each set-aside is said.
    static constexpr const char* Trouble = "";
    Open openFile();
    Open openWriter();
    bool prepareFolders();
    std::string unwritable(const std::string& words) const;
    int openReader();
    void openMemory();
    void useMemory();
    void notifyMemory();
    void closeWriter();
    void closeReader();
    bool logOnWriter();
    void setAside();
    bool writeOnce(const std::vector<Entry>& entries, const std::string& pendingFile,
                   std::uint64_t mergedTo, int& rc);
    bool write(const std::vector<Entry>& entries, const std::string& pendingFile = {},
               std::uint64_t mergedTo = 0);
    void notify(const std::string& about, const std::string& text);
    void notifyUnwritable(const std::string& words, bool kept);
    bool startMerging();
    void mergeLoop();
    bool mergeOwn();
    void mergeLeftovers();
    void flush();

    std::string path_;       // its folders resolved once opened
    std::string reason_;     // why the file cannot be used, Japanese
    std::string writeWords_; // SQLite's of the last failed write; under writeMutex_
    std::string user_;       // under writeMutex_
    std::atomic<std::int64_t> userId_{0};

    // The writing connection, used by the merging thread and, for a logon,
    // a set-aside or a record without pending file, by the caller's.
    std::mutex writeMutex_;
    sqlite3* writer_ = nullptr;
    bool memory_ = false;
    // The caller's thread only; reopened there after the merging thread
    // set the file aside.
    sqlite3* reader_ = nullptr; // writer_ itself in memory
    std::atomic<bool> readerStale_{false};

    std::unique_ptr<PendingRecords> pending_;
    std::thread merger_;
    std::mutex mergeMutex_;
    std::condition_variable wake_;   // to the merging thread
    std::condition_variable merged_; // from it
    std::atomic<bool> mergerIdle_{false};
    bool stopping_ = false;          // under mergeMutex_
    bool leftoversDone_ = false;     // under mergeMutex_
    bool readerWaits_ = false;       // under mergeMutex_
    std::uint64_t mergedTo_ = 0;     // under mergeMutex_
    std::uint64_t failedMerges_ = 0; // under mergeMutex_
};

} // namespace tarnwick::oracle::sqlite
