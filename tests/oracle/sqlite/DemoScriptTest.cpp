// scripts/demo.sh makes a working demo directory, and never replaces what
// is there.
#include "EditBuffer.h"
#include "ScratchDatabase.h"
#include "Settings.h"
#include "SqliteEngine.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace tarnwick::oracle;

namespace {

// Runs demo.sh on `dir`; its standard output.
std::string runDemo(const std::string& dir) {
    std::string command = std::string("TARNWICK_DEMO_DB_TOOL='") + TARNWICK_DEMO_DB_TOOL + "' '" +
                          TARNWICK_DEMO_SCRIPT + "' '" + dir + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 256> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe))
        out.append(buf.data(), n);
    EXPECT_EQ(pclose(pipe), 0);
    return out;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DemoScript, MakesAWorkingDemoAndKeepsWhatExists) {
    ScratchDatabase scratch;
    std::string dir = scratch.dir() + "/demo";
    EXPECT_EQ(runDemo(dir), dir + "\n");

    auto words = tarnwick::settings::readWords(fileBytes(dir + "/Tarnwick.ini"));
    ASSERT_TRUE(words.connectString && words.logon);
    EXPECT_EQ(*words.connectString, "sqlite:demo.db");
    // A user name before a "/": the table layout shows index kinds only for
    // the indexes of a named user.
    EXPECT_EQ(*words.logon, "SCOTT/");

    WorkingDirectory here(dir);
    auto db = sqlite::open(*words.connectString, *words.logon);
    auto names = db->openQuery(sjis(u"SELECT ENAME FROM EMP WHERE ENAME = '山田太郎'"), {});
    EXPECT_FALSE(names->eof());
    auto photo = db->openQuery("SELECT PHOTO, HIREDATE, COMM FROM EMP WHERE EMPNO = 7499", {});
    EXPECT_EQ(photo->fieldType(0), 11);
    EXPECT_EQ(photo->value(1).kind, ValueKind::Date);
    EXPECT_FALSE(db->openQuery("SELECT COMM FROM EMP WHERE COMM IS NULL", {})->eof());
    EXPECT_EQ(db->openQuery("SELECT COUNT(*) FROM TAB WHERE TABTYPE = 'VIEW'", {})->value(0).bytes,
              "1");
    EXPECT_EQ(
        db->openQuery("SELECT COUNT(DISTINCT UNIQUENESS) FROM ALL_INDEXES", {})->value(0).bytes,
        "2");
    db->begin();
    EXPECT_EQ(db->execute("UPDATE EMP SET SAL = SAL WHERE DEPTNO = 10", {}), 3);
    db->rollback();

    // The example text is an edit buffer: its name holds "afiedt.buf", so
    // Tarnwick started on it loads it; the editor text (CP932, CR LF, the
    // "/" line gone) explains itself in Japanese and runs as it stands.
    std::string buffer = fileBytes(dir + "/afiedt.buf");
    ASSERT_TRUE(tarnwick::editbuffer::pathFromArguments({"afiedt.buf"}));
    EXPECT_TRUE(buffer.ends_with("\r\n/\r\n"));
    std::string text = tarnwick::editbuffer::editorTextFromFile(buffer);
    EXPECT_NE(text.find(sjis(u"実行/結果(R)")), std::string::npos);
    auto examples = db->openQuery(text, {});
    EXPECT_EQ(examples->fieldName(1), "ENAME");
    EXPECT_EQ(examples->recordCount(), 14);
    examples.reset();
    db.reset();

    // A second run changes nothing that exists.
    std::ofstream(dir + "/Tarnwick.ini", std::ios::binary) << "[Environment]\r\nME\r\nmine.db\r\n";
    std::ofstream(dir + "/afiedt.buf", std::ios::binary) << "select 1 from dual\r\n/\r\n";
    std::string before = fileBytes(dir + "/demo.db");
    EXPECT_EQ(runDemo(dir), dir + "\n");
    EXPECT_EQ(fileBytes(dir + "/Tarnwick.ini"), "[Environment]\r\nME\r\nmine.db\r\n");
    EXPECT_EQ(fileBytes(dir + "/demo.db"), before);
    EXPECT_EQ(fileBytes(dir + "/afiedt.buf"), "select 1 from dual\r\n/\r\n");
}

} // namespace
