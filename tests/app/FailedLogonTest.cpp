// Every database command after every way a logon can fail, on both engines:
// the command shows the failure, the same command again shows it again (it
// once crashed on a session kept without its database), and once the cause
// is gone the next command connects.
#include "Form1Harness.h"
#include "OciDouble.h"
#include "OciLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using tarnwick::test::Form1Harness;
namespace dbl = ocidouble;

namespace {

enum class Failure {
    SqliteCannotOpen,      // a connect string SQLite cannot open
    OracleLogonRefused,    // ORA-01017: a mistyped password
    OracleSetupRefused,    // the statement sent right after logon is refused
    OracleLostThenRefused, // the session dropped, its reopen refused
};

const char* const SessionSetup = "ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD HH24:MI:SS' "
                                 "NLS_TIMESTAMP_TZ_FORMAT = 'YYYY-MM-DD HH24:MI:SS'";
const char* const Dropping = "UPDATE DROPS SET A = 1";

QToolButton* button(tarnwick::Form1& form, const QString& name) {
    return form.findChild<QToolButton*>(name);
}

// Messages shown from `from` on that contain `text`.
int messagesWith(const Form1Harness& h, qsizetype from, const QString& text) {
    int count = 0;
    for (qsizetype i = from; i < h.dialogs.messages.size(); ++i)
        count += h.dialogs.messages[i].text.contains(text) ? 1 : 0;
    return count;
}

} // namespace

class FailedLogonTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
        qputenv(tarnwick::oracle::oci::LibraryVariable, TARNWICK_OCI_DOUBLE);
        dbl::reset();
    }
    void cleanup() { dbl::reset(); }
    void everyCommandFailsAgainThenConnects_data();
    void everyCommandFailsAgainThenConnects();

private:
    // The engine's statement history, away from the working directory (a
    // run started in the source tree once left history files in it).
    QTemporaryDir dataHome_;
};

void FailedLogonTest::everyCommandFailsAgainThenConnects_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("shown"); // a part of the failure's message
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    const struct {
        const char* name;
        Failure failure;
        QString shown;
    } failures[] = {
        {"sqlite cannot open", Failure::SqliteCannotOpen, u"/nonexistent/dir/x.db"_s},
        {"logon refused", Failure::OracleLogonRefused, u"ORA-01017"_s},
        {"setup refused", Failure::OracleSetupRefused, u"ORA-02248"_s},
        {"lost, reopen refused", Failure::OracleLostThenRefused, u"ORA-01017"_s},
    };
    const struct {
        const char* name;
        QString button;
        QString text;
    } commands[] = {
        {"check", u"Button3"_s, u"SELECT 1 FROM DUAL"_s},
        {"run query", u"Button8"_s, u"SELECT 1 FROM DUAL"_s},
        {"run update", u"Button8"_s, u"UPDATE T SET A = 1"_s},
        {"table layout", u"Button9"_s, {}},
        {"history", u"Button7"_s, {}},
    };
    for (const auto& f : failures)
        for (const auto& c : commands)
            QTest::addRow("%s, %s", f.name, c.name) << f.failure << f.shown << c.button << c.text;
}

void FailedLogonTest::everyCommandFailsAgainThenConnects() {
    QFETCH(Failure, failure);
    QFETCH(QString, shown);
    QFETCH(QString, command);
    QFETCH(QString, text);

    Form1Harness h;
    tarnwick::Form1& form = h.start();
    const bool sqlite = failure == Failure::SqliteCannotOpen;
    h.state.ConnectString = sqlite ? "sqlite:/nonexistent/dir/x.db" : "dbhost:1521/ORCL";
    h.state.UserPassword = "scott/tiger";
    h.state.LogonChanged = 1;
    switch (failure) {
    case Failure::SqliteCannotOpen:
        break;
    case Failure::OracleLogonRefused:
        dbl::failLogon({1017, "ORA-01017: invalid username/password; logon denied"});
        break;
    case Failure::OracleSetupRefused: {
        dbl::Reply refused;
        refused.errors = {{2248, "ORA-02248: invalid option for ALTER SESSION"}};
        dbl::script(SessionSetup, refused);
        break;
    }
    case Failure::OracleLostThenRefused: {
        dbl::Reply drop;
        drop.dropAtExecute = true;
        dbl::script(Dropping, drop);
        h.setText(Dropping);
        button(form, u"Button8"_s)->click();
        QVERIFY(messagesWith(h, 0, u"ORA-03113"_s) == 1);
        dbl::failLogon({1017, "ORA-01017: invalid username/password; logon denied"});
        break;
    }
    }

    QToolButton* run = button(form, command);
    QVERIFY(run);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const qsizetype before = h.dialogs.messages.size();
        h.setText(text.toStdString());
        run->click();
        QVERIFY2(messagesWith(h, before, shown) == 1,
                 qPrintable(u"attempt %1 did not show the failure once"_s.arg(attempt)));
        QVERIFY(!h.state.oracle.OraSession);
        QVERIFY(!h.state.oracle.OraDatabase);
    }

    // The cause goes away: the user corrects the connect string, or the
    // server takes the logon again.
    if (sqlite) {
        h.state.ConnectString = "sqlite:" + h.path(u"t.db"_s).toStdString();
        h.state.LogonChanged = 1;
    } else {
        dbl::reset();
    }
    const qsizetype before = h.dialogs.messages.size();
    h.setText(text.toStdString());
    run->click();
    QCOMPARE(messagesWith(h, before, shown), 0);
    QVERIFY(h.state.oracle.OraSession);
    QVERIFY(h.state.oracle.OraDatabase);
}

QTEST_MAIN(FailedLogonTest)
#include "FailedLogonTest.moc"
