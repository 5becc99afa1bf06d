// The statement history's writing and merging: entries gathered from the
// pending records into one transaction, the merging thread, and the files of
// other processes merged once (SqlArea.h).
#include "NativePath.h"
#include "PendingRecords.h"
#include "ProcessAlive.h"
#include "RecordStatement.h"
#include "SqlArea.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

namespace tarnwick::oracle::sqlite {

using history::isDamage;
using history::ok;
using history::Statement;

namespace {

// Each pending file is named as the record's file name, then this part, then "<process id>-<8 hex
// digits>" (startMerging); mergeLeftovers finds other processes' files by this prefix.
constexpr const char* PendingPart = ".pending-";
// How long the merging thread waits after new entries arrive, so that a run of statements shares
// one transaction; a waiting reader cuts it short.
constexpr auto GatherTime = std::chrono::milliseconds(20);

// Formats epoch seconds in local time as "YYYY-MM-DD/HH:MI:SS", the text kept in first_load_time.
std::string loadTime(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm d{};
    localtime_r(&t, &d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d/%02d:%02d:%02d", d.tm_year + 1900, d.tm_mon + 1,
                  d.tm_mday, d.tm_hour, d.tm_min, d.tm_sec);
    return buf;
}

} // namespace

// Writes all entries in one IMMEDIATE transaction under writeMutex_ (held by write). On failure rc
// holds SQLite's code and writeWords_ its message, and the transaction is rolled back, so no part
// of the batch stays.
bool SqlArea::writeOnce(const std::vector<Entry>& entries, const std::string& pendingFile,
                        std::uint64_t mergedTo, int& rc) {
    // One entry per text, in the order of its last run, with its count and
    // the user and time of its first.
    struct Text {
        const Entry* first;
        std::int64_t count;
        size_t last;
    };
    std::vector<Text> texts;
    std::unordered_map<std::string_view, size_t> index;
    // Groups by text: entries A, B, A give A (count 2, last 2) and B (count 1, last 1). The map's
    // keys view the texts inside entries, which outlive it. `first` keeps the first entry, whose
    // user and time become the parsing user and load time.
    for (size_t k = 0; k < entries.size(); ++k) {
        auto [at, added] = index.try_emplace(entries[k].text, texts.size());
        if (added)
            texts.push_back({&entries[k], 0, k});
        Text& t = texts[at->second];
        ++t.count;
        t.last = k;
    }
    // Sorting by the last index makes B written before A, so A gets the higher last_run: last_run
    // grows in the order of each text's latest run, which the prune below relies on.
    std::sort(texts.begin(), texts.end(),
              [](const Text& a, const Text& b) { return a.last < b.last; });

    // IMMEDIATE takes the write lock at once, so another process's transaction makes this fail
    // here, after the busy timeout, rather than partway through the writes.
    rc = sqlite3_exec(writer_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        writeWords_ = sqlite3_errmsg(writer_);
        return false;
    }
    // The CASE keeps executions at the largest 64-bit integer when adding the count would pass it.
    // Setting last_run one past the current maximum makes the text the most recently run. The hash
    // narrows the search and the text decides.
    Statement update(writer_,
                     "UPDATE statements SET executions = CASE WHEN executions > "
                     "9223372036854775807 - ?3 THEN 9223372036854775807 ELSE executions + ?3 "
                     "END, last_run = (SELECT max(last_run) FROM statements) + 1 "
                     "WHERE hash = ?1 AND sql_text = ?2");
    Statement insert(writer_, "INSERT INTO statements(hash, sql_text, first_load_time, "
                              "parsing_user_id, executions, last_run) VALUES(?1, ?2, ?3, ?4, ?5, "
                              "coalesce((SELECT max(last_run) FROM statements), 0) + 1)");
    bool inserted = false;
    // The loop stops at the first failing step; a text whose update changed a row is not inserted.
    for (const Text& t : texts) {
        if (!ok(rc))
            break;
        std::int64_t hash = textHash(t.first->text);
        sqlite3_reset(update.stmt);
        update.number(1, hash);
        update.text(2, t.first->text);
        update.number(3, t.count);
        rc = update.step();
        // No changed row means no entry has this text yet, so it is inserted with its count.
        if (!ok(rc) || sqlite3_changes(writer_) != 0)
            continue;
        std::string loaded = loadTime(t.first->time);
        sqlite3_reset(insert.stmt);
        insert.number(1, hash);
        insert.text(2, t.first->text);
        insert.text(3, loaded);
        insert.number(4, t.first->userId);
        insert.number(5, t.count);
        rc = insert.step();
        inserted = true;
    }
    // Pruning is needed only after an insert, since an update never adds a row. With count(*) −
    // MaxStatements rows or fewer, LIMIT is max(0, …) = 0 and nothing is deleted; otherwise the
    // rows with the lowest last_run go.
    if (ok(rc) && inserted) {
        // Keeps the MaxStatements most recently run.
        Statement prune(writer_, "DELETE FROM statements WHERE id IN (SELECT id FROM "
                                 "statements ORDER BY last_run LIMIT max(0, (SELECT "
                                 "count(*) FROM statements) - ?1))");
        prune.number(1, static_cast<std::int64_t>(MaxStatements));
        rc = prune.step();
    }
    // Records in the same transaction how far the pending file is merged, so entries committed
    // here are not merged again after a crash; mergeLeftovers reads this row.
    if (ok(rc) && !pendingFile.empty()) {
        Statement mark(writer_, "INSERT OR REPLACE INTO merged(file, upto) VALUES(?1, ?2)");
        mark.text(1, pendingFile);
        mark.number(2, static_cast<std::int64_t>(mergedTo));
        rc = mark.step();
    }
    if (ok(rc))
        rc = sqlite3_exec(writer_, "COMMIT", nullptr, nullptr, nullptr);
    if (ok(rc))
        return true;
    // Before the rollback, which would leave "not an error".
    writeWords_ = sqlite3_errmsg(writer_);
    // A failed step or COMMIT may already have ended the transaction (autocommit back on);
    // ROLLBACK is run only while one is open.
    if (!sqlite3_get_autocommit(writer_))
        sqlite3_exec(writer_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// On a damage code, except in memory, sets the file aside, opens a new one (or falls back to
// memory), logs on again and retries once. Entries of the old user id are moved to the new one,
// since user ids belong to the old file.
bool SqlArea::write(const std::vector<Entry>& entries, const std::string& pendingFile,
                    std::uint64_t mergedTo) {
    std::lock_guard lock(writeMutex_);
    if (!writer_)
        return false;
    int rc = SQLITE_OK;
    if (writeOnce(entries, pendingFile, mergedTo, rc))
        return true;
    if (isDamage(rc) && !memory_) {
        // The reader is the caller's: it reopens on its next use.
        std::int64_t oldUser = userId_;
        setAside();
        if (openWriter() != Open::Ok) {
            openMemory();
            notifyMemory();
        }
        // The reader belongs to the caller's thread, so it is only marked here; reader() closes
        // and reopens it there.
        readerStale_ = true;
        logOnWriter();
        std::vector<Entry> moved = entries;
        for (Entry& e : moved)
            if (e.userId == oldUser)
                e.userId = userId_;
        if (writeOnce(moved, pendingFile, mergedTo, rc))
            return true;
    }
    // Kept when it comes from a pending file, which is merged again later.
    notifyUnwritable(writeWords_, !pendingFile.empty());
    return false;
}

// Truncates by walking back over UTF-8 continuation bytes (10xxxxxx): if a three-byte character
// starts at MaxTextBytes − 1, the byte at MaxTextBytes is a continuation, cut moves to
// MaxTextBytes − 1, and 65535 bytes are kept.
void SqlArea::record(std::string_view text) {
    if (text.size() > MaxTextBytes) {
        size_t cut = MaxTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut; // keep UTF-8 characters whole
        text = text.substr(0, cut);
    }
    std::int64_t time = std::time(nullptr);
    // When there is no pending file or append fails, the statement falls through to a direct write
    // on the caller's thread.
    if (pending_ && pending_->append(userId_, time, text)) {
        // The exchange gives one notify per idle period. Taking mergeMutex_ first keeps the notify
        // from landing between the merger's predicate check and its wait.
        if (mergerIdle_.exchange(false)) {
            std::lock_guard lock(mergeMutex_);
            wake_.notify_one();
        }
        return;
    }
    // No pending file, or the merging is that far behind: written here.
    write({Entry{userId_, time, std::string(text)}});
}

// The tag joins the process id and a random 32-bit number. On failure only reason_ is set and no
// thread starts.
bool SqlArea::startMerging() {
    std::random_device random;
    char tag[32];
    std::snprintf(tag, sizeof tag, "%ld-%08x", platform::currentProcessId(), random());
    std::string error;
    pending_ = PendingRecords::create(path_ + PendingPart + tag, error);
    if (!pending_) {
        // A disk without room for it (full, a quota, a file-size limit)
        // would not hold the record for long either.
        reason_ = "書き込み待ちの記録を置く " +
                  std::to_string(PendingRecords::DefaultCapacity / (1024 * 1024)) +
                  " MiB をディスクに確保できません（" + error + "）。";
        return false;
    }
    // The thread starts only once pending_ is set, since mergeLoop uses it without a lock.
    merger_ = std::thread(&SqlArea::mergeLoop, this);
    return true;
}

void SqlArea::mergeLoop() {
    // Leftovers of other processes are merged before the own file; flush waits for leftoversDone_.
    mergeLeftovers();
    {
        std::lock_guard lock(mergeMutex_);
        leftoversDone_ = true;
    }
    merged_.notify_all();
    for (;;) {
        {
            std::unique_lock lock(mergeMutex_);
            mergerIdle_ = true;
            wake_.wait(lock, [&] { return stopping_ || pending_->written() > mergedTo_; });
            mergerIdle_ = false;
            // Returns only when everything written is merged. With stopping_ set and entries left,
            // the gather wait below returns at once and one last merge runs.
            if (pending_->written() <= mergedTo_)
                return; // stopping, all merged
            // Statements come in runs: one transaction for a run costs less
            // than one for each, and a reader cuts the wait short.
            wake_.wait_for(lock, GatherTime, [&] { return stopping_ || readerWaits_; });
            // Cleared so the next gather waits its full time unless a reader asks again.
            readerWaits_ = false;
        }
        if (mergeOwn())
            continue;
        std::unique_lock lock(mergeMutex_);
        if (stopping_)
            return; // the file stays for the next process
        // Another process holds the record longer than the busy timeout, or
        // the disk is full: tried again later.
        wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; });
    }
}

// Merges [mergedTo_, written()) under the pending file's name and end. Success advances mergedTo_
// and releases the space. Failure counts failedMerges_, which flush watches. merged_ is signalled
// either way, waking a waiting reader.
bool SqlArea::mergeOwn() {
    std::uint64_t from = 0;
    {
        std::lock_guard lock(mergeMutex_);
        from = mergedTo_;
    }
    // Read once: entries appended after this stay for the next round.
    const std::uint64_t to = pending_->written();
    std::vector<Entry> entries;
    pending_->read(from, to, entries);
    // Only the file name is stored in merged, matching the names mergeLeftovers finds.
    std::string name = pending_->path().substr(pending_->path().rfind('/') + 1);
    const bool merged = write(entries, name, to);
    {
        std::lock_guard lock(mergeMutex_);
        if (merged)
            mergedTo_ = to;
        else
            ++failedMerges_;
    }
    if (merged)
        pending_->release(to);
    merged_.notify_all();
    return merged;
}

// For each other pending file of this record whose process has ended (adopt gives null while it
// runs): merges it from the upto stored in merged, then removes the file and its merged row. A
// failed write keeps both for a later try.
void SqlArea::mergeLeftovers() {
    const std::string dir = path_.substr(0, path_.rfind('/'));
    // For a record ".../x.db" the prefix is "x.db.pending-"; the own file is excluded by name.
    const std::string prefix = path_.substr(dir.size() + 1) + PendingPart;
    const std::string own = pending_->path().substr(dir.size() + 1);
    std::vector<std::string> names;
    std::error_code error;
    // A directory error ends the scan with the names found so far.
    for (std::filesystem::directory_iterator it(platform::toPath(dir), error), end;
         !error && it != end; it.increment(error)) {
        std::string name = platform::fromPath(it->path().filename());
        if (name.starts_with(prefix) && name != own)
            names.push_back(name);
    }
    for (const std::string& name : names) {
        auto left = PendingRecords::adopt(dir + "/" + name);
        if (!left)
            continue; // its process still runs
        std::int64_t from = 0;
        {
            std::lock_guard lock(writeMutex_);
            if (!writer_)
                return;
            Statement mark(writer_, "SELECT upto FROM merged WHERE file = ?1");
            mark.text(1, name);
            if (mark.step() == SQLITE_ROW)
                from = sqlite3_column_int64(mark.stmt, 0);
        }
        const std::uint64_t to = left->written();
        std::vector<Entry> entries;
        // from ≥ to means all was merged before its process ended, so nothing is read and the file
        // is only removed.
        if (static_cast<std::uint64_t>(from) < to)
            left->read(static_cast<std::uint64_t>(from), to, entries);
        if (!entries.empty() && !write(entries, name, to))
            continue; // kept for a later try
        // The file goes before its row; the row is no longer needed once the file is gone.
        left->remove();
        std::lock_guard lock(writeMutex_);
        if (writer_) {
            Statement forget(writer_, "DELETE FROM merged WHERE file = ?1");
            forget.text(1, name);
            forget.step();
        }
    }
}

// Waits until leftovers are done and the own file is merged up to what was written on entry, until
// one more merge fails, or BusyTimeoutMs + 2000 ms (7 s) at most. Failures are counted on entry,
// so an earlier failure does not end the wait.
void SqlArea::flush() {
    if (!pending_ || !merger_.joinable())
        return;
    const std::uint64_t target = pending_->written();
    std::unique_lock lock(mergeMutex_);
    const std::uint64_t failures = failedMerges_;
    // Makes the merger skip the rest of its gather wait.
    readerWaits_ = true;
    wake_.notify_one();
    merged_.wait_for(lock, std::chrono::milliseconds(BusyTimeoutMs + 2000), [&] {
        return (leftoversDone_ && mergedTo_ >= target) || failedMerges_ != failures;
    });
}

// Flushes, then reopens a reader marked stale by a set-aside. The reopen runs under writeMutex_,
// so the merging thread cannot replace the writer meanwhile. In memory the reader is the writer
// itself.
sqlite3* SqlArea::reader() {
    flush();
    if (readerStale_.exchange(false)) {
        std::lock_guard lock(writeMutex_);
        closeReader();
        if (memory_)
            reader_ = writer_;
        else if (writer_ && openReader() != SQLITE_OK)
            closeReader();
    }
    return reader_;
}

} // namespace tarnwick::oracle::sqlite
