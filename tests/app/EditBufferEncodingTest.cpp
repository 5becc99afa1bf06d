// Edit buffers in the character set SQL*Plus wrote them in: the text reads
// as written, every command counts bytes of that set, the status bar counts
// display columns, and the buffer goes back byte for byte.
#include "FetchController.h"
#include "FetchModel.h"
#include "Form1Harness.h"
#include "Form2.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using tarnwick::test::Form1Harness;

class EditBufferEncodingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path())); }
    void cleanup() { qunsetenv("NLS_LANG"); }
    void readsShowsAndWritesBack_data();
    void readsShowsAndWritesBack();
    void caseConversionInUtf8();
    void errorPositionAfterMultiByteTextInUtf8_data();
    void errorPositionAfterMultiByteTextInUtf8();
    void charactersBeyondShiftJisRoundTripThroughTheDatabaseInUtf8();

private:
    // The engine's statement history, away from the working directory (a
    // run started in the source tree once left history files in it).
    QTemporaryDir dataHome_;
};

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QString encodingShown(tarnwick::Form1& form) {
    return form.findChild<QLabel*>(u"EncodingLabel"_s)->text();
}

// Starts the window on a buffer with these bytes and NLS_LANG.
tarnwick::Form1& startOn(Form1Harness& h, const QByteArray& bytes, const QByteArray& nlsLang) {
    if (nlsLang.isEmpty())
        qunsetenv("NLS_LANG");
    else
        qputenv("NLS_LANG", nlsLang);
    writeFile(h.path(u"afiedt.buf"_s), bytes);
    return h.start({h.path(u"afiedt.buf"_s).toStdString()});
}

// The next command connects to a new SQLite file in the harness's directory.
void connectToScratch(Form1Harness& h) {
    h.state.ConnectString = "sqlite:" + h.path(u"t.db"_s).toStdString();
    h.state.UserPassword = "scott/";
    h.state.LogonChanged = 1;
}

} // namespace

void EditBufferEncodingTest::readsShowsAndWritesBack_data() {
    QTest::addColumn<QByteArray>("nlsLang");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("status"); // caret at the end of the first line

    // SELECT '日本語', 'ｶﾅ～' FROM DUAL in each set.
    QTest::newRow("UTF-8 found from the bytes")
        << QByteArray()
        << QByteArray("SELECT '\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E', "
                      "'\xEF\xBD\xB6\xEF\xBE\x85\xEF\xBD\x9E' FROM DUAL\r\n/\r\n")
        << u"SELECT '日本語', 'ｶﾅ～' FROM DUAL\n"_s << u"UTF-8"_s << u"34桁 1行"_s;
    QTest::newRow("Shift-JIS found from the bytes")
        << QByteArray()
        << QByteArray("SELECT '\x93\xFA\x96\x7B\x8C\xEA', '\xB6\xC5\x81\x60' FROM DUAL\r\n/\r\n")
        << u"SELECT '日本語', 'ｶﾅ～' FROM DUAL\n"_s << u"Shift_JIS"_s << u"34桁 1行"_s;
    QTest::newRow("EUC-JP named by NLS_LANG")
        << QByteArray("JAPANESE_JAPAN.JA16EUC")
        << QByteArray(
               "SELECT '\xC6\xFC\xCB\xDC\xB8\xEC', '\x8E\xB6\x8E\xC5\xA1\xC1' FROM DUAL\r\n/\r\n")
        << u"SELECT '日本語', 'ｶﾅ～' FROM DUAL\n"_s << u"EUC-JP"_s << u"34桁 1行"_s;
    // SQL*Plus on Linux ends lines with LF alone.
    QTest::newRow("UTF-8 with LF line ends")
        << QByteArray()
        << QByteArray("SELECT '\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E', "
                      "'\xEF\xBD\xB6\xEF\xBE\x85\xEF\xBD\x9E' FROM DUAL\n/\n")
        << u"SELECT '日本語', 'ｶﾅ～' FROM DUAL\n"_s << u"UTF-8"_s << u"34桁 1行"_s;
    // Characters with two codes keep the code they were read in.
    QTest::newRow("Shift-JIS NEC and IBM duplicates")
        << QByteArray()
        << QByteArray("SELECT '\x87\x90\xED\x40\xEE\xEF\x87\x9B' FROM DUAL\r\n/\r\n")
        << u"SELECT '≒纊ⅰ∩' FROM DUAL\n"_s << u"Shift_JIS"_s << u"28桁 1行"_s;
    QTest::newRow("EUC-JP duplicates, three bytes and two, LF line ends")
        << QByteArray("JAPANESE_JAPAN.JA16EUC")
        << QByteArray("SELECT '\x8F\xF3\xFD\x8F\xA2\xB7\xAD\xF0' FROM DUAL\n/\n")
        << u"SELECT 'Ⅰ～≒' FROM DUAL\n"_s << u"EUC-JP"_s << u"26桁 1行"_s;
    // 𠮷 and 😀 are full-width, é half-width; none is in Shift-JIS.
    QTest::newRow("UTF-8 beyond Shift-JIS")
        << QByteArray("JAPANESE_JAPAN.AL32UTF8")
        << QByteArray("SELECT '\xF0\xA0\xAE\xB7\xF0\x9F\x98\x80\xC3\xA9'\r\n/\r\n")
        << u"SELECT '𠮷😀é'\n"_s << u"UTF-8"_s << u"15桁 1行"_s;
}

void EditBufferEncodingTest::readsShowsAndWritesBack() {
    QFETCH(QByteArray, nlsLang);
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QString, set);
    QFETCH(QString, status);
    Form1Harness h;
    tarnwick::Form1& form = startOn(h, file, nlsLang);
    QCOMPARE(form.RichEdit1()->toPlainText(), shown);
    QCOMPARE(encodingShown(form), set);

    QTextCursor caret = form.RichEdit1()->textCursor();
    caret.movePosition(QTextCursor::EndOfBlock);
    form.RichEdit1()->setTextCursor(caret);
    QCOMPARE(form.statusText(), status);

    form.close();
    QCOMPARE(readFile(h.path(u"afiedt.buf"_s)), file);
}

// A continuation byte of UTF-8 may look like a Shift-JIS lead byte: "Ä" is
// C3 84, and 84 would swallow the letter after it.
void EditBufferEncodingTest::caseConversionInUtf8() {
    Form1Harness h;
    tarnwick::Form1& form = startOn(h, "select '\xC3\x84' a\r\n/\r\n", {});
    form.N8Click();
    QCOMPARE(form.RichEdit1()->toPlainText(), u"SELECT 'Ä' A\n"_s);
}

void EditBufferEncodingTest::errorPositionAfterMultiByteTextInUtf8_data() {
    QTest::addColumn<QByteArray>("text");
    // NOSUCH starts at byte 22 of the UTF-8 text in both.
    QTest::newRow("Japanese (20 in Shift-JIS)")
        << QByteArray("SELECT '\xE6\x97\xA5\xE6\x9C\xAC' AS A, NOSUCH FROM DUAL\r\n/\r\n");
    QTest::newRow("beyond Shift-JIS: 4-byte and 2-byte characters")
        << QByteArray("SELECT '\xF0\xA0\xAE\xB7\xC3\xA9' AS A, NOSUCH FROM DUAL\r\n/\r\n");
}

void EditBufferEncodingTest::errorPositionAfterMultiByteTextInUtf8() {
    QFETCH(QByteArray, text);
    Form1Harness h;
    tarnwick::Form1& form = startOn(h, text, {});
    connectToScratch(h);
    form.OracleO1Click();
    QCOMPARE(h.dialogs.messages.size(), 1);
    QCOMPARE(h.dialogs.messages[0].title, u"Oracleエラーメッセージ"_s);
    QVERIFY(h.dialogs.messages[0].text.contains(u"NOSUCH"_s));
    QCOMPARE(form.RichEdit1()->textCursor().selectedText(), u"NOSUCH"_s);
    QCOMPARE(h.selection().start, size_t(22));
    QCOMPARE(h.selection().length, size_t(6));
}

// A UTF-8 buffer's session speaks UTF-8: what Shift-JIS cannot hold is sent,
// stored and shown in the grid as it was typed, never as '?'.
void EditBufferEncodingTest::charactersBeyondShiftJisRoundTripThroughTheDatabaseInUtf8() {
    Form1Harness h;
    tarnwick::Form1& form = startOn(h, "CREATE TABLE T (A VARCHAR2(40), B VARCHAR2(40))\r\n/\r\n",
                                    "AMERICAN_AMERICA.UTF8");
    connectToScratch(h);
    h.dialogs.yesNoAnswers.enqueue(true);
    form.R2Click();
    h.setText("INSERT INTO T VALUES ('𠮷野家', 'é😀한')");
    h.dialogs.yesNoAnswers.enqueue(true);
    form.R2Click();
    QCOMPARE(h.dialogs.questions.size(), 2);
    QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.messages.value(0).text));

    QSignalSpy ended(&form.Form2()->controller(),
                     &tarnwick::oracle::ui::FetchController::fillEnded);
    h.setText("SELECT A AS \"𠮷\", B FROM T WHERE A = '𠮷野家'");
    form.R2Click();
    QVERIFY(ended.wait(10000) || !ended.isEmpty());
    QCOMPARE(ended.first().first().toString(), QString());
    const tarnwick::oracle::ui::FetchModel& grid = form.Form2()->model();
    QCOMPARE(grid.fieldName(0), u"𠮷"_s);
    QCOMPARE(grid.cellText(0, 0), u"𠮷野家"_s);
    QCOMPARE(grid.cellText(0, 1), u"é😀한"_s);
    QCOMPARE(grid.deliveredRows(), std::int64_t(1));
}

QTEST_MAIN(EditBufferEncodingTest)
#include "EditBufferEncodingTest.moc"
