// Every message the program writes itself is Japanese. The test reads the
// program's sources and lists each string literal that is English prose (two
// lower-case words in a row) without a Japanese character: any such literal
// is a message a user would read in English. The few literals that are
// English on purpose are listed below with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Allowed {
    const char* file;    // path below src/
    const char* literal; // start of the literal
    const char* reason;
};

const Allowed allowed[] = {
    {"app/Form1.cpp", "QToolBar {", "a style sheet"},
    {"oracle/sqlite/SqliteMessages.cpp", "", "SQLite's own words, which it translates"},
    {"oracle/sqlite/SqliteConnection.cpp", "no such ",
     "SQLite's words the error place is read from"},
    {"oracle/sqlite/SqliteConnection.cpp", "incomplete input", "SQLite's words, read likewise"},
    {"platform/ProcessorsPosix.cpp", "some avg10=", "the kernel's words it reads"},
};

// tarnwick-demo-db is a build step of the demo, which no user runs; the
// character-set tables' generator is a developer's tool that writes C++.
// (tarnwick-convert is scanned like the program: its users read its
// messages.)
const char* const skippedFiles[] = {"oracle/sqlite/demo/DemoDatabase.cpp",
                                    "text/tables/GenerateTextTables.cpp",
                                    "text/tables/GlibcTables.h"};

// The file with comments and preprocessor lines (an #error is the build's,
// not the program's) removed and every other literal kept.
std::string withoutComments(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool lineStart = i == 0 || text[i - 1] == '\n';
        if (text.compare(i, 2, "//") == 0 || (lineStart && text[i] == '#')) {
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (text.compare(i, 2, "/*") == 0) {
            size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
        } else if (text[i] == '"' || text[i] == '\'') {
            char quote = text[i];
            size_t j = i + 1;
            while (j < text.size() && text[j] != quote)
                j += text[j] == '\\' ? 2 : 1;
            out.append(text, i, j + 1 - i);
            i = j + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The code points of `text` in the Japanese blocks: kana, CJK symbols and
// ideographs, full- and half-width forms.
bool holdsJapanese(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xF0) != 0xE0 || i + 2 >= text.size())
            continue;
        unsigned code = (b & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                        (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        if ((code >= 0x3000 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF) ||
            (code >= 0xFF00 && code <= 0xFFEF))
            return true;
    }
    return false;
}

bool isAllowed(const std::string& file, const std::string& literal) {
    for (const Allowed& a : allowed)
        if (file == a.file && literal.starts_with(a.literal))
            return true;
    return false;
}

struct Literal {
    std::string file;
    std::string text;
};

std::vector<Literal> englishLiterals(std::vector<Literal>* japanese) {
    const fs::path root = TARNWICK_SOURCE_DIR;
    const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    const std::regex prose(R"([a-z]{2,} [a-z]{2,})");
    std::vector<Literal> english;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
            continue;
        std::string file = path.lexically_relative(root).generic_string();
        bool skipped = false;
        for (const char* name : skippedFiles)
            skipped = skipped || file == name;
        if (skipped)
            continue;
        std::ifstream in(path, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string code = withoutComments(whole.str());
        for (auto it = std::sregex_iterator(code.begin(), code.end(), literal);
             it != std::sregex_iterator(); ++it) {
            std::string text = (*it)[1].str();
            if (holdsJapanese(text)) {
                japanese->push_back({file, text});
                continue;
            }
            if (std::regex_search(text, prose) && !isAllowed(file, text))
                english.push_back({file, text});
        }
    }
    return english;
}

TEST(ProgramMessages, NoEnglishMessageInTheProgramsSources) {
    std::vector<Literal> japanese;
    const std::vector<Literal> english = englishLiterals(&japanese);
    for (const Literal& l : english)
        ADD_FAILURE() << "English text in src/" << l.file << ": \"" << l.text << "\"";
    // The scan did read the sources: the program's own Japanese texts are
    // found where they are known to be.
    auto found = [&](const char* file, const char* start) {
        for (const Literal& l : japanese)
            if (l.file == file && l.text.starts_with(start))
                return true;
        return false;
    };
    EXPECT_TRUE(found("dictionary/ui/Form3.cpp", "ログインが変更されています"));
    EXPECT_TRUE(found("oracle/sqlite/SqliteConnection.cpp", "ＳＱＬ文がありません"));
    EXPECT_TRUE(found("convert/cli/main.cpp", "tarnwick-convert: 標準出力に書き込めません"));
    EXPECT_GT(japanese.size(), 100u);
}

TEST(ProgramMessages, TheScanFindsEnglishAndJapanese) {
    EXPECT_TRUE(holdsJapanese("表がありません"));
    EXPECT_TRUE(holdsJapanese("ｶｳﾝﾄ中"));
    EXPECT_FALSE(holdsJapanese("no such table …"));
    EXPECT_EQ(withoutComments("a // \"not a literal\"\nb \"x\" /* c */ '\"'"), "a \nb \"x\"  '\"'");
    EXPECT_EQ(withoutComments("#error \"set by the build\"\nint x;"), "\nint x;");
}

} // namespace
