#include "SessionNotices.h"

#include "Sjis.h"
#include "UserDialogs.h"

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::oracle {

void showSessionNotices(OracleState& oracle, UserDialogs& dialogs, QWidget* parent) {
    std::vector<SessionNotice> notices = std::move(oracle.notices);
    oracle.notices.clear();
    // A warning is the text of the session just opened, in its set.
    const TextEncoding set =
        oracle.OraSession ? oracle.OraSession->clientSet() : TextEncoding::shiftJis();
    for (const SessionNotice& notice : notices) {
        switch (notice.kind) {
        case SessionNotice::Kind::ConnectionLost:
            dialogs.showMessage(parent, u"メッセージ"_s,
                                u"Oracleとの接続が切れました。\nコミットしていなかった変更は"
                                u"失われています。新しいセッションで接続し直します。"_s);
            break;
        case SessionNotice::Kind::LogonWarning:
            dialogs.showMessage(parent, u"メッセージ"_s,
                                u"ログオン時にサーバーから警告がありました。\n"_s +
                                    textToQString(notice.text, set));
            break;
        }
    }
}

} // namespace tarnwick::oracle
