#include "StatementCommands.h"

#include "BusyCursor.h"
#include "Cp932.h"
#include "EditorBytes.h"
#include "ErrorPosition.h"
#include "SessionNotices.h"
#include "Sjis.h"
#include "SqlEditor.h"
#include "StatementPreparation.h"
#include "TextEncoding.h"
#include "UserDialogs.h"

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::oracle {

namespace {

const QString MessageTitle = u"メッセージ"_s;
const QString ServerErrorTitle = u"Oracleエラーメッセージ"_s;
const QString NoErrors = u"エラーはありません"_s;
const QString CannotCheck =
    u"この文は実行するとロールバックできないため、実行せずにチェックすることはできません。"_s;

} // namespace

StatementCommands::StatementCommands(OracleState& oracle, LogonSettings logon, SqlEditor& editor,
                                     UserDialogs& dialogs, QWidget* parent, StopFetch stopFetch,
                                     StartFetch startFetch)
    : oracle_(oracle), logon_(logon), editor_(editor), dialogs_(dialogs), parent_(parent),
      stopFetch_(std::move(stopFetch)), startFetch_(std::move(startFetch)) {}

void StatementCommands::connect() {
    // A new session speaks the editor's set, so its text goes as it stands.
    oracle_.clientSet = editor_.encoding();
    try {
        ConnectOnDemand(oracle_, logon_);
    } catch (...) {
        showSessionNotices(oracle_, dialogs_, parent_);
        throw;
    }
    showSessionNotices(oracle_, dialogs_, parent_);
}

void StatementCommands::tellIfLost() {
    NoticeLostSession(oracle_);
    showSessionNotices(oracle_, dialogs_, parent_);
}

bool StatementCommands::showWarning(const ServerWarning& warning) {
    if (warning.text.empty())
        return false;
    if (!warning.compilationErrors) {
        dialogs_.showMessage(parent_, MessageTitle,
                             u"サーバーから警告がありました。\n"_s + databaseText(warning.text));
        return false;
    }
    // As with a PL/SQL error: the message first, then the place.
    dialogs_.showMessage(parent_, ServerErrorTitle,
                         u"コンパイルエラーがあります。\n"_s + databaseText(warning.text));
    if (warning.position >= 0)
        MarkErrorToken(warning.position);
    return true;
}

TextEncoding StatementCommands::databaseSet() const {
    return oracle_.OraDatabase ? oracle_.OraDatabase->clientSet() : TextEncoding::shiftJis();
}

QString StatementCommands::databaseText(const std::string& text) const {
    return textToQString(text, databaseSet());
}

void StatementCommands::MarkErrorToken(long long start) {
    // The session speaks the editor's set (connect()): the position counts
    // bytes of the editor text as it was sent.
    EditorBytes bytes(editor_);
    TokenSelection token = errorTokenSelection(bytes.text(), start);
    bytes.setSelection(token.start, token.length);
    editor_.ensureCursorVisible();
}

void StatementCommands::showServerError(const std::string& text) {
    dialogs_.showMessage(parent_, ServerErrorTitle, databaseText(text));
}

void StatementCommands::ReportQueryError() {
    Database& database = *oracle_.OraDatabase;
    std::string text = database.LastServerErrText();
    int position = database.LastServerErrPos();
    database.LastServerErrReset();
    MarkErrorToken(position);
    showServerError(text);
    tellIfLost();
}

void StatementCommands::ReportActionError(bool resetAtRead,
                                          const std::function<void()>& emptyOutcome) {
    std::string text = oracle_.OraDatabase->LastServerErrText();
    int position = oracle_.OraDatabase->LastServerErrPos();
    if (resetAtRead)
        oracle_.OraDatabase->LastServerErrReset();
    if (text.empty()) {
        emptyOutcome();
        return;
    }
    if (text.find("ORA-06550") != std::string::npos) {
        long long column = ParseErrorColumn(text);
        oracle_.OraDatabase->LastServerErrReset();
        // The open transaction goes with the released session. When the
        // new one cannot be opened, the statement's error is still told
        // before the failure to reconnect.
        try {
            Reconnect(oracle_, logon_.connectString, logon_.userPassword);
        } catch (...) {
            showServerError(text);
            MarkErrorToken(column - 1);
            throw;
        }
        showServerError(text);
        MarkErrorToken(column - 1);
        return;
    }
    MarkErrorToken(position);
    oracle_.OraDatabase->LastServerErrReset();
    showServerError(text);
    // A lost session rolls back nothing: the server already has.
    oracle_.OraSession->RollBack();
    tellIfLost();
}

std::string StatementCommands::editorTextAfterConnecting() {
    editor_.setFocus();
    connect();
    // The session speaks the editor's set: the text goes as it stands.
    return EditorBytes(editor_).text();
}

void StatementCommands::OracleO1Click() {
    std::string text = editorTextAfterConnecting();
    if (text.empty())
        return;
    std::string statement = PrepareStatement(text);
    if (IsSelectStatement(statement))
        checkQuery(statement);
    else
        checkStatement(statement);
}

void StatementCommands::checkQuery(const std::string& statement) {
    try {
        BusyCursor busy(dialogs_);
        oracle_.OraDatabase->CheckQuery(statement);
        busy.restore();
        dialogs_.showMessage(parent_, MessageTitle, NoErrors);
    } catch (const std::exception&) {
        ReportQueryError();
    }
}

void StatementCommands::checkStatement(const std::string& statement) {
    try {
        BusyCursor busy(dialogs_);
        // A statement the server commits on its own (DDL on Oracle) would
        // have a lasting effect: it is not sent at all.
        if (oracle_.OraDatabase->CannotRollBack(statement)) {
            busy.restore();
            dialogs_.showMessage(parent_, MessageTitle, CannotCheck);
            return;
        }
        // Rolled back before anything is shown, within one call: a result
        // the worker opens meanwhile never sees the trial's changes.
        ServerWarning warning = oracle_.OraDatabase->TrialRun(statement);
        busy.restore();
        showWarning(warning);
        dialogs_.showMessage(parent_, MessageTitle, NoErrors);
    } catch (const std::exception&) {
        ReportActionError(false, [this] {
            dialogs_.showMessage(parent_, MessageTitle,
                                 u"エラーはありません。\nロールバックを行いました。"_s);
            oracle_.OraSession->RollBack();
        });
    }
}

void StatementCommands::R2Click() {
    stopFetch_();
    std::string text = editorTextAfterConnecting();
    if (text.empty())
        return;
    std::string statement = PrepareStatement(text);
    if (!IsSelectStatement(statement)) {
        runAction(statement);
        return;
    }
    try {
        // Only a check, which the worker's open repeats: parsed and
        // described, not run, where the engine can (Oracle).
        oracle_.OraDatabase->CheckQuery(statement);
    } catch (const std::exception&) {
        ReportQueryError();
        return;
    }
    startFetch_(text, oracle_.OraDatabase);
}

void StatementCommands::runAction(const std::string& statement) {
    auto commitOrRollBack = [this](const QString& question) {
        if (dialogs_.askYesNo(parent_, MessageTitle, question))
            oracle_.OraSession->CommitTrans();
        else
            oracle_.OraSession->RollBack();
    };
    try {
        oracle_.OraSession->BeginTrans();
        const std::int64_t rows =
            oracle_.OraDatabase->CreateDynaset(statement, DynasetOption::Execute).rowsAffected;
        // A stored object created with compilation errors: the errors are
        // shown and marked; there is nothing to commit (the server committed
        // the DDL on its own).
        if (showWarning(oracle_.OraDatabase->TakeWarning())) {
            oracle_.OraDatabase->LastServerErrReset();
            return;
        }
        commitOrRollBack(u"データは"_s + QString::number(rows) +
                         u"件 更新されました。\nコミットしますか？"_s);
        oracle_.OraDatabase->LastServerErrReset();
    } catch (const std::exception&) {
        ReportActionError(true,
                          [&] { commitOrRollBack(u"実行が完了しました。\nコミットしますか？"_s); });
    }
}

} // namespace tarnwick::oracle
