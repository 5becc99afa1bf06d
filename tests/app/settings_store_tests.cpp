// Settings file and password store together: what a start reads and what a
// close writes, and that the password never reaches the file.
#include "MemoryCredentialStore.h"
#include "SettingsStore.h"
#include "SharedState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
