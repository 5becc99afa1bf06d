// Settings file and password store together: what a start reads and what a
// close writes, and that the password never reaches the file.
#include "SettingsStore.h"
#include "MemoryCredentialStore.h"
#include "SharedState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using tarnwick::SettingsStore;
using tarnwick::SharedState;

namespace {

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        state.settingsFileName = QDir(dir.path()).filePath(QStringLiteral("t.ini")).toStdString();
    }

    void writeFile(const std::string& bytes) {
        QFile file(QString::fromStdString(state.settingsFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string readFile() {
        QFile file(QString::fromStdString(state.settingsFileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    QTemporaryDir dir;
    SharedState state;
    tarnwick::test::MemoryCredentialStore credentials;
    SettingsStore store{credentials};
};

} // namespace

TEST_F(SettingsStoreTest, MissingFileKeepsDefaults) {
    store.load(state);
    EXPECT_EQ(state.UserPassword, "UID/PWD");
    EXPECT_EQ(state.ConnectString, "DSN");
    EXPECT_EQ(state.VariableName, "wStrSQL");
}

TEST_F(SettingsStoreTest, FewerWordsKeepTheRestDefault) {
    writeFile("[Environment]\r\nscott\r\n");
    store.load(state);
    EXPECT_EQ(state.UserPassword, "scott"); // nothing stored for scott@DSN
    EXPECT_EQ(state.ConnectString, "DSN");
}

TEST_F(SettingsStoreTest, LogonWithSlashInFileIsTakenWhole) {
    // Files written before the password moved out still load as they were.
    writeFile("[Environment]\r\nscott/tiger\r\nORCL\r\nv\r\n");
    credentials.entries["scott/tiger@ORCL"] = "other";
    credentials.entries["scott@ORCL"] = "other";
    store.load(state);
    EXPECT_EQ(state.UserPassword, "scott/tiger");
    // The next save moves the password out of the file.
    store.save(state);
    EXPECT_EQ(readFile(), "[Environment]\r\nscott\r\nORCL\r\nv\r\n");
    EXPECT_EQ(credentials.entries["scott@ORCL"], "tiger");
}

TEST_F(SettingsStoreTest, SaveAndLoadRoundTrip) {
    state.UserPassword = "scott/p\x83\x5cw/d"; // a "/" and CP932 in the password
    state.ConnectString = "ORCL";
    store.save(state);
    EXPECT_EQ(readFile().find("p\x83\x5cw"), std::string::npos);
    SharedState again;
    again.settingsFileName = state.settingsFileName;
    store.load(again);
    EXPECT_EQ(again.UserPassword, state.UserPassword);
}

TEST_F(SettingsStoreTest, LogonWithoutPasswordForgetsTheStoredOne) {
    credentials.entries["scott@ORCL"] = "tiger";
    state.UserPassword = "scott";
    state.ConnectString = "ORCL";
    store.save(state);
    EXPECT_EQ(credentials.entries.count("scott@ORCL"), 0u);
    SharedState again;
    again.settingsFileName = state.settingsFileName;
    store.load(again);
    EXPECT_EQ(again.UserPassword, "scott");
}

TEST_F(SettingsStoreTest, EmptyPasswordStaysInTheFileWithoutTheStore) {
    state.UserPassword = "SCOTT/";
    state.ConnectString = "sqlite:demo.db";
    store.save(state);
    EXPECT_EQ(readFile(), "[Environment]\r\nSCOTT/\r\nsqlite:demo.db\r\nwStrSQL\r\n");
    SharedState again;
    again.settingsFileName = state.settingsFileName;
    store.load(again);
    EXPECT_EQ(again.UserPassword, "SCOTT/");
    EXPECT_EQ(credentials.calls, 0);
}

// The store is asked at close only when the logon changed or a password has
// to leave the file; a close that changes nothing never wakes a keyring.
TEST_F(SettingsStoreTest, StoreTouchedOnlyWhenLogonChanged) {
    struct Case {
        const char* name;
        const char* file; // none: no settings file
        std::map<std::string, std::string> stored;
        const char* logonAtClose; // none: as loaded
        const char* connectAtClose;
        int callsAtClose;
        std::map<std::string, std::string> storedAfter;
    };
    const Case cases[] = {
        {"first start, nothing changed", nullptr, {}, nullptr, nullptr, 0, {}},
        {"default form typed again", nullptr, {}, "UID/PWD", nullptr, 0, {}},
        {"user without password", "[Environment] scott ORCL v", {}, nullptr, nullptr, 0, {}},
        {"password read, nothing changed",
         "[Environment] scott ORCL v",
         {{"scott@ORCL", "tiger"}},
         nullptr,
         nullptr,
         0,
         {{"scott@ORCL", "tiger"}}},
        {"password moves out of an old file",
         "[Environment] scott/tiger ORCL v",
         {},
         nullptr,
         nullptr,
         1,
         {{"scott@ORCL", "tiger"}}},
        {"password typed", nullptr, {}, "scott/tiger", nullptr, 1, {{"scott@DSN", "tiger"}}},
        {"connect string changed",
         "[Environment] scott ORCL v",
         {{"scott@ORCL", "tiger"}},
         nullptr,
         "TEST",
         1,
         {{"scott@ORCL", "tiger"}, {"scott@TEST", "tiger"}}},
        {"password dropped",
         "[Environment] scott ORCL v",
         {{"scott@ORCL", "tiger"}},
         "scott",
         nullptr,
         1,
         {}},
        {"changed back to the default form",
         "[Environment] scott ORCL v",
         {},
         "UID/PWD",
         nullptr,
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarnwick::test::MemoryCredentialStore store;
        store.entries = c.stored;
        SettingsStore settings(store);
        SharedState s;
        s.settingsFileName = QDir(dir.path()).filePath(QStringLiteral("case.ini")).toStdString();
        QFile::remove(QString::fromStdString(s.settingsFileName));
        if (c.file) {
            QFile file(QString::fromStdString(s.settingsFileName));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        settings.load(s);
        if (c.logonAtClose)
            s.UserPassword = c.logonAtClose;
        if (c.connectAtClose)
            s.ConnectString = c.connectAtClose;
        store.calls = 0;
        settings.save(s);
        EXPECT_EQ(store.calls, c.callsAtClose);
        EXPECT_EQ(store.entries, c.storedAfter);
    }
}
