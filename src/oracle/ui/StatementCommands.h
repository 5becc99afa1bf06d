#pragma once
// The syntax check (OracleO1Click) and Execute (R2Click) of the main window,
// with the two server error reports and the error-token marking they share.
// They work on the shared session and database, the main editor, the dialogs
// seam and, for Execute, the result window's fetch (stop and start are given
// as functions, so the commands are tested without the result window).
//
// Failures of ConnectOnDemand, and failures inside a report, are not caught
// here: they go on to the command's general error report. What the session
// has to tell (a lost connection, a logon warning) is shown once, after the
// connect or after the report of the failure that found it. A warning of a
// statement is shown; compilation errors of a created object are shown and
// the first is marked in the editor, as a PL/SQL error is. The check of a
// query, and Execute's check, parse and describe the query without running
// it where the engine can.
// Thread: user-interface thread.
#include "LogonSettings.h"
#include "OracleState.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace tarnwick {
class SqlEditor;
class UserDialogs;
} // namespace tarnwick

namespace tarnwick::oracle {

class StatementCommands {
public:
    using StopFetch = std::function<void()>;
    // The editor text as typed (not prepared) and the database to read it from.
    using StartFetch = std::function<void(const std::string&, std::shared_ptr<Database>)>;

    StatementCommands(OracleState& oracle, LogonSettings logon, SqlEditor& editor,
                      UserDialogs& dialogs, QWidget* parent, StopFetch stopFetch,
                      StartFetch startFetch);

    void OracleO1Click();
    void R2Click();

    // Selects the token that begins at byte `start` of the editor text and
    // scrolls it into view; a negative start counts as 0.
    void MarkErrorToken(long long start);
    void ReportQueryError();
    // `resetAtRead`: clear the server error right after reading it (the
    // Execute path). `emptyOutcome` runs when the error text is empty.
    void ReportActionError(bool resetAtRead, const std::function<void()>& emptyOutcome);

private:
    void connect();
    // After a failure: a session found dead is told about once.
    void tellIfLost();
    // Shows a warning; true when it was compilation errors (shown and
    // marked as an error is).
    bool showWarning(const ServerWarning& warning);
    // Gives the editor the focus, opens the session when needed, and
    // returns the editor's whole text.
    std::string editorTextAfterConnecting();
    void showServerError(const std::string& text);
    // The set the open database speaks (Shift-JIS before one is open), and
    // a text of it as the user reads it.
    TextEncoding databaseSet() const;
    QString databaseText(const std::string& text) const;
    void checkQuery(const std::string& statement);
    void checkStatement(const std::string& statement);
    void runAction(const std::string& statement);

    OracleState& oracle_;
    LogonSettings logon_;
    SqlEditor& editor_;
    UserDialogs& dialogs_;
    QWidget* parent_;
    StopFetch stopFetch_;
    StartFetch startFetch_;
};

} // namespace tarnwick::oracle
