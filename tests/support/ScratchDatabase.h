#pragma once
// A scratch directory for tests on the SQLite engine: made under the system's
// temporary directory, removed with everything in it when the object ends.
// XDG_DATA_HOME points into it while it lives, so the engine's statement
// history never reaches the developer's home. Link SQLite::SQLite3 and
// tarnwick_app_core.
//
//   ScratchDatabase scratch;
//   scratch.exec("CREATE TABLE T(A VARCHAR2(10))");   // UTF-8 SQL, raw sqlite3
//   auto db = tarnwick::oracle::sqlite::open(scratch.connectString(), "scott/tiger");
//   db->openQuery(sjis(u"SELECT '日本' FROM DUAL"), {});
#include "Cp932.h"
#include "Environment.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

class ScratchDatabase {
public:
    ScratchDatabase() {
        std::random_device random;
        for (int tries = 0; dir_.empty(); ++tries) {
            // create_directory() is false for a name that exists: a new one.
            const std::filesystem::path dir =
                std::filesystem::temp_directory_path() / ("tarnwick-" + std::to_string(random()));
            if (std::filesystem::create_directory(dir))
                dir_ = dir.string();
            else if (tries > 100)
                throw std::runtime_error("no scratch directory");
        }
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        oldDataHome_ = tarnwick::platform::environmentVariable("XDG_DATA_HOME");
        tarnwick::platform::setEnvironmentVariable("XDG_DATA_HOME", dir_ + "/data");
    }
    ~ScratchDatabase() {
        if (oldDataHome_)
            tarnwick::platform::setEnvironmentVariable("XDG_DATA_HOME", *oldDataHome_);
        else
            tarnwick::platform::unsetEnvironmentVariable("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name = "test.db") const { return dir_ + "/" + name; }
    std::string connectString(const std::string& name = "test.db") const {
        return "sqlite:" + path(name);
    }

    // Runs UTF-8 SQL on the database file directly, outside the engine.
    void exec(const std::string& sql, const std::string& name = "test.db") const {
        sqlite3* db = nullptr;
        char* error = nullptr;
        int rc = sqlite3_open(path(name).c_str(), &db);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        std::string message = error ? error : (rc ? sqlite3_errmsg(db) : "");
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw std::runtime_error("scratch SQL failed: " + message);
    }

private:
    std::string dir_;
    std::optional<std::string> oldDataHome_;
};

// CP932 bytes of a UTF-16 literal: the interface's text.
inline std::string sjis(std::u16string_view text) {
    return tarnwick::cp932::encode(text);
}

// Makes `dir` the working directory while it lives, then goes back.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(old_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path old_;
};
