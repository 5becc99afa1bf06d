// Recovery copies of the main window's text: a process killed with SIGKILL
// after a change leaves its text, which the next start for the same buffer
// offers and restores byte for byte; a normal close leaves nothing; the
// folder and the files are private and a planted link is not followed.
//
// The killed process is this test program started again with --child: a
// main window on the offscreen platform types into the editor, waits past
// the copy's delay, writes what the editor holds to "expected.bin" and
// kills itself (killThisProcess: SIGKILL on Linux, TerminateProcess on
// Windows).
#include "ChildProcess.h"
#include "EditBuffer.h"
#include "Form1Harness.h"
#include "RecoveryStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Qt::Literals::StringLiterals;
using tarnwick::RecoveryStore;
using tarnwick::test::Form1Harness;

namespace {

std::string programPath;

// Longer than the window's delay before a copy is written.
constexpr int PastDelayMs = 3000;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The permission bits of `path` itself (a link is not followed).
unsigned modeOf(const std::string& path) {
    std::error_code error;
    return static_cast<unsigned>(std::filesystem::symlink_status(path, error).permissions()) & 0777;
}

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() ==
           std::filesystem::file_type::regular;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

// Types `text`: ASCII as key clicks, other characters as an input method
// commits them (QTest's key clicks know ASCII only).
void type(QWidget* editor, const QString& text) {
    for (qsizetype k = 0; k < text.size();) {
        qsizetype end = k;
        bool ascii = text[k].unicode() < 0x80;
        while (end < text.size() && (text[end].unicode() < 0x80) == ascii)
            ++end;
        if (ascii) {
            QTest::keyClicks(editor, text.mid(k, end - k));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(k, end - k));
            QApplication::sendEvent(editor, &commit);
        }
        k = end;
    }
}

// The child: argv = --child DIR FOLDER BUFFER|- TEXT(UTF-8)
int runChild(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[2])))
        return 3;
    tarnwick::SharedState state;
    state.recoveryFolder = argv[3];
    if (std::string(argv[4]) != "-")
        state.arguments = {argv[4]};
    tarnwick::test::FakeDialogs dialogs;
    tarnwick::test::MemoryCredentialStore credentials;
    tarnwick::SettingsStore settings(credentials);
    tarnwick::Form1 form(state, dialogs, settings);
    form.show();
    form.RichEdit1()->moveCursor(QTextCursor::End);
    type(form.RichEdit1(), QString::fromUtf8(argv[5]));
    QTest::qWait(PastDelayMs);
    writeFile("expected.bin", tarnwick::EditorBytes(*form.RichEdit1()).text());
    tarnwick::testing::killThisProcess();
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void killedProcessTextIsOffered_data();
    void killedProcessTextIsOffered();
    void declinedCopyIsRemoved();
    void normalCloseLeavesNoCopy();
    void copyMatchingTheBufferIsNotOffered();
    void plantedLinkIsNotFollowed();
    void folderOthersCanWriteIsNotUsed();

private:
    std::string folder() const { return (home_.path() + u"/recovery"_s).toStdString(); }
    QTemporaryDir home_;
};

void RecoveryTest::init() {
    std::filesystem::remove_all(folder());
}

void RecoveryTest::killedProcessTextIsOffered_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Shift-JIS buffer")
        << QByteArray("select * from \x93\xfa\x96\x7b\r\n/\r\n") << u" where 名前 = 'ｶﾀｶﾅ'"_s;
    QTest::newRow("UTF-8 buffer") << QByteArray("select '\xe6\x97\xa5' from dual\r\n/\r\n")
                                  << u" -- 𠮷野家"_s;
    QTest::newRow("no buffer") << QByteArray() << u"select 'テキスト' from dual"_s;
}

void RecoveryTest::killedProcessTextIsOffered() {
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    Form1Harness harness;
    harness.state.recoveryFolder = folder();
    std::string dir = harness.path(u"."_s).toStdString();
    std::string buffer = file.isEmpty() ? "-" : harness.path(u"afiedt.buf"_s).toStdString();
    if (!file.isEmpty())
        writeFile(buffer, file.toStdString());

    tarnwick::testing::ChildResult child = tarnwick::testing::runChild(
        programPath, {"--child", dir, folder(), buffer, typed.toStdString()}, {});
    QVERIFY2(child.exitCode == tarnwick::testing::KilledExitCode, child.err.c_str());
    std::string expected = readFile(dir + "/expected.bin");
    std::string read = file.isEmpty()
                           ? std::string()
                           : tarnwick::editbuffer::editorTextFromFile(file.toStdString());
    QVERIFY(expected.size() > read.size() + 3);
    if (!file.isEmpty())
        QCOMPARE(readFile(buffer), file.toStdString()); // never saved

    // Private: the folder 0700, the one copy 0600 (Windows has no modes;
    // its access lists are checked with the platform's private files).
    std::vector<std::string> copies = filesIn(folder());
    QCOMPARE(copies.size(), size_t(1));
#if !defined(_WIN32)
    QCOMPARE(modeOf(folder()), 0700u);
    QCOMPARE(modeOf(folder() + "/" + copies.front()), 0600u);
#endif

    harness.dialogs.yesNoAnswers << true;
    harness.start(file.isEmpty() ? std::vector<std::string>{} : std::vector{buffer});
    QCOMPARE(harness.dialogs.questions.size(), 1);
    QVERIFY(harness.dialogs.questions.front().text.contains(u"復元しますか"_s));
    QCOMPARE(harness.text(), expected);
    QVERIFY(harness.form->RichEdit1()->document()->isModified());
    // What was read stays one undo away.
    harness.form->RichEdit1()->undo();
    QCOMPARE(harness.text(), read);
    harness.form->RichEdit1()->redo();
    QCOMPARE(harness.text(), expected);

    harness.form->close();
    if (!file.isEmpty())
        QCOMPARE(readFile(buffer), tarnwick::editbuffer::fileFromEditorText(expected));
    QVERIFY(filesIn(folder()).empty());
}

void RecoveryTest::declinedCopyIsRemoved() {
    Form1Harness harness;
    harness.state.recoveryFolder = folder();
    std::string buffer = harness.path(u"afiedt.buf"_s).toStdString();
    writeFile(buffer, "select 1 from dual\r\n/\r\n");
    RecoveryStore store(folder(), RecoveryStore::bufferKey(buffer));
    QVERIFY(!store.save("Shift_JIS", "select 2 from dual\r\n"));

    harness.dialogs.yesNoAnswers << false;
    harness.start({buffer});
    QCOMPARE(harness.dialogs.questions.size(), 1);
    QCOMPARE(harness.text(), std::string("select 1 from dual\r\n"));
    QVERIFY(!harness.form->RichEdit1()->document()->isModified());
    QVERIFY(filesIn(folder()).empty());
}

// Written after the delay while modified, removed once the buffer is saved
// at close; undoing back to what was read removes it too.
void RecoveryTest::normalCloseLeavesNoCopy() {
    Form1Harness harness;
    harness.state.recoveryFolder = folder();
    std::string buffer = harness.path(u"afiedt.buf"_s).toStdString();
    writeFile(buffer, "select 1\r\n/\r\n");
    harness.start({buffer});
    QTest::keyClicks(harness.form->RichEdit1(), u"x"_s);
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder()).size(), size_t(1), PastDelayMs);
    harness.form->RichEdit1()->undo();
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder()).size(), size_t(0), PastDelayMs);
    QTest::keyClicks(harness.form->RichEdit1(), u"y"_s);
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder()).size(), size_t(1), PastDelayMs);
    harness.form->close();
    QVERIFY(filesIn(folder()).empty());
    QCOMPARE(readFile(buffer), std::string("yselect 1\r\n/\r\n"));
}

// A crash after the buffer was written leaves a copy that says what the
// buffer says: nothing to ask.
void RecoveryTest::copyMatchingTheBufferIsNotOffered() {
    Form1Harness harness;
    harness.state.recoveryFolder = folder();
    std::string buffer = harness.path(u"afiedt.buf"_s).toStdString();
    writeFile(buffer, "select 1\r\n/\r\n");
    QVERIFY(!RecoveryStore(folder(), RecoveryStore::bufferKey(buffer))
                 .save("Shift_JIS", "select 1\r\n"));
    harness.start({buffer});
    QVERIFY(harness.dialogs.questions.isEmpty());
    QVERIFY(filesIn(folder()).empty());
}

void RecoveryTest::plantedLinkIsNotFollowed() {
#if defined(_WIN32)
    QSKIP("needs a symbolic link, which Wine cannot make");
#endif
    Form1Harness harness;
    harness.state.recoveryFolder = folder();
    std::string buffer = harness.path(u"afiedt.buf"_s).toStdString();
    writeFile(buffer, "select 1\r\n/\r\n");
    RecoveryStore store(folder(), RecoveryStore::bufferKey(buffer));
    std::filesystem::create_directories(folder());
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
    // The link names a file that reads as a copy for this buffer: it is
    // neither offered nor written through.
    std::string victim = harness.path(u"victim"_s).toStdString();
    std::string planted =
        RecoveryStore::serialize({RecoveryStore::bufferKey(buffer), 1, "Shift_JIS", "drop\r\n"});
    writeFile(victim, planted);
    std::filesystem::create_symlink(victim, store.filePath());

    harness.start({buffer});
    QVERIFY(harness.dialogs.questions.isEmpty());
    QTest::keyClicks(harness.form->RichEdit1(), u"x"_s);
    QTRY_VERIFY_WITH_TIMEOUT(isRegularFile(store.filePath()), PastDelayMs);
    QCOMPARE(readFile(victim), planted);
    QCOMPARE(modeOf(store.filePath()), 0600u);
    QCOMPARE(store.load()->text, std::string("xselect 1\r\n"));
}

void RecoveryTest::folderOthersCanWriteIsNotUsed() {
#if defined(_WIN32)
    QSKIP("opens the folder to others by its Unix mode; Windows folders open to others by "
          "their access list, checked with the platform's private files");
#endif
    Form1Harness harness;
    harness.state.recoveryFolder = folder();
    std::filesystem::create_directories(folder());
    std::filesystem::permissions(folder(), std::filesystem::perms::all);
    // A copy someone else could have put there is not read either.
    std::string key = RecoveryStore::untitledKey(
        std::filesystem::canonical(harness.path(u"."_s).toStdString()).string());
    std::string planted = RecoveryStore(folder(), key).filePath();
    writeFile(planted, RecoveryStore::serialize({key, 1, "Shift_JIS", "drop\r\n"}));
    harness.start();
    QVERIFY(harness.dialogs.questions.isEmpty());
    QTest::keyClicks(harness.form->RichEdit1(), u"x"_s);
    QTest::qWait(PastDelayMs);
    QCOMPARE(filesIn(folder()).size(), size_t(1));
    QCOMPARE(readFile(planted), RecoveryStore::serialize({key, 1, "Shift_JIS", "drop\r\n"}));
}

int main(int argc, char* argv[]) {
    if (argc == 6 && std::string(argv[1]) == "--child")
        return runChild(argc, argv);
    QApplication app(argc, argv);
    programPath = QCoreApplication::applicationFilePath().toStdString();
    RecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RecoveryTest.moc"
