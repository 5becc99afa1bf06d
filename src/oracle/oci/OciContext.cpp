#include "OciContext.h"

#include "Cp932.h"
#include "Cp932Utf8.h"
#include "TextEncodingUtf8.h"

#include <cstring>
#include <string>
#include <vector>

namespace tarnwick::oracle::oci {

namespace {

// Overwrites a secret before its memory goes back to the allocator.
void wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

const OraText* text(const std::string& s) {
    return reinterpret_cast<const OraText*>(s.data());
}

// Japanese text for a message, as the interface's CP932 bytes.
std::string japanese(std::u16string_view text) {
    return cp932::encode(text);
}

// Error codes that mean the session is gone: end-of-file on the channel,
// not connected, connection lost contact, TNS packet errors, session
// killed, not logged on, idle time exceeded.
bool meansLostConnection(sb4 code) {
    switch (code) {
    case 3113:
    case 3114:
    case 3135:
    case 12537:
    case 12547:
    case 28:
    case 1012:
    case 2396:
        return true;
    default:
        return false;
    }
}

// An attach refused for the client character set: the client library
// lacks the Japanese character sets (Instant Client Basic Light).
constexpr sb4 ORA_CHARSET_UNSUPPORTED = 12737;

struct CharsetRefused {};

// The client character sets that speak the interface's set, best first
// (the TILDE forms map the wave dash and its kin as CP932 does, as the
// editor's codecs read them). UTF-8 takes AL32UTF8 by its id.
std::vector<const char*> charsetNames(TextEncoding::Kind kind) {
    using K = TextEncoding::Kind;
    switch (kind) {
    case K::ShiftJis:
        return {"JA16SJISTILDE"};
    case K::EucJp:
        return {"JA16EUCTILDE", "JA16EUC"};
    case K::Latin1:
        return {"WE8ISO8859P1"};
    case K::Latin9:
        return {"WE8ISO8859P15"};
    case K::Windows1252:
        return {"WE8MSWIN1252"};
    case K::Ascii:
        return {"US7ASCII"};
    case K::Utf8:
        return {};
    }
    return {};
}

} // namespace

OciContext::OciContext(std::shared_ptr<const OciLibrary> library, const std::string& connectString,
                       const std::string& logon, TextEncoding interfaceSet)
    : library_(std::move(library)), interfaceSet_(interfaceSet), clientSet_(interfaceSet) {
    try {
        createEnvironment();
        try {
            logOn(connectString, logon);
        } catch (const CharsetRefused&) {
            // The environment was made, but the attach refused its
            // character set: the session speaks AL32UTF8 instead.
            release();
            if (!tryEnvironment(AL32UTF8_ID, TextEncoding::utf8()))
                throw DatabaseError(
                    japanese(u"Oracleクライアントライブラリで環境を作成できません。") + " (" +
                    library_->path + ", AL32UTF8)");
            logOn(connectString, logon);
        }
    } catch (...) {
        release();
        throw;
    }
}

OciContext::~OciContext() {
    release();
}

void OciContext::createEnvironment() {
    const OciLibrary& oci = api();
    const std::vector<const char*> names = charsetNames(interfaceSet_.kind());
    std::string tried;
    if (!names.empty()) {
        // A first environment in the client's default settings, only to
        // look up the ids of the character sets the session may speak.
        OCIEnv* probe = nullptr;
        sword status = oci.EnvNlsCreate(&probe, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0,
                                        nullptr, 0, 0);
        if ((status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) || !probe) {
            if (probe)
                oci.HandleFree(probe, OCI_HTYPE_ENV);
            throw DatabaseError(
                japanese(u"Oracleクライアントライブラリで環境を作成できません。インストールと "
                         u"ORACLE_HOME を確認してください。") +
                "\n(" + library_->path + ": OCIEnvNlsCreate " + std::to_string(status) + ")");
        }
        std::vector<ub2> ids;
        for (const char* name : names) {
            ids.push_back(oci.NlsCharSetNameToId(probe, reinterpret_cast<const OraText*>(name)));
            tried += std::string(name) + ", ";
        }
        oci.HandleFree(probe, OCI_HTYPE_ENV);
        // A client without the Japanese character sets may not know the
        // name, or know it and refuse an environment for it.
        for (ub2 id : ids)
            if (id != 0 && tryEnvironment(id, interfaceSet_))
                return;
    }
    if (!tryEnvironment(AL32UTF8_ID, TextEncoding::utf8()))
        throw DatabaseError(japanese(u"Oracleクライアントライブラリで環境を作成できません。") +
                            " (" + library_->path + ": " + tried + "AL32UTF8)");
}

bool OciContext::tryEnvironment(ub2 charset, TextEncoding set) {
    const OciLibrary& oci = api();
    const sword status = oci.EnvNlsCreate(&env_, OCI_THREADED, nullptr, nullptr, nullptr, nullptr,
                                          0, nullptr, charset, charset);
    if ((status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) || !env_) {
        if (env_)
            oci.HandleFree(env_, OCI_HTYPE_ENV);
        env_ = nullptr;
        return false;
    }
    // The character set the environment really has decides the conversion.
    ub2 actual = 0;
    if (oci.AttrGet(env_, OCI_HTYPE_ENV, &actual, nullptr, OCI_ATTR_ENV_CHARSET_ID, nullptr) !=
        OCI_SUCCESS)
        actual = charset;
    if (actual != charset && actual != AL32UTF8_ID) {
        oci.HandleFree(env_, OCI_HTYPE_ENV);
        env_ = nullptr;
        return false;
    }
    clientSet_ = actual == AL32UTF8_ID ? TextEncoding::utf8() : set;
    auto alloc = [&](void** handle, ub4 type) {
        if (oci.HandleAlloc(env_, handle, type, 0, nullptr) != OCI_SUCCESS)
            throw DatabaseError(
                japanese(u"Oracleクライアントライブラリでハンドルを確保できません。") + " (type " +
                std::to_string(type) + ")");
    };
    alloc(reinterpret_cast<void**>(&err_), OCI_HTYPE_ERROR);
    alloc(reinterpret_cast<void**>(&breakErr_), OCI_HTYPE_ERROR);
    alloc(reinterpret_cast<void**>(&server_), OCI_HTYPE_SERVER);
    alloc(reinterpret_cast<void**>(&svc_), OCI_HTYPE_SVCCTX);
    alloc(reinterpret_cast<void**>(&session_), OCI_HTYPE_SESSION);
    return true;
}

void OciContext::logOn(const std::string& connectString, const std::string& logon) {
    const OciLibrary& oci = api();
    // The settings are CP932 whatever the interface's set.
    auto setting = [this](std::string_view cp932) {
        return clientSet_.kind() == TextEncoding::Kind::ShiftJis
                   ? std::string(cp932)
                   : fromUtf8(clientSet_, cp932::toUtf8(cp932));
    };
    const std::string target = setting(connectString);
    const sword attached =
        oci.ServerAttach(server_, err_, text(target), static_cast<sb4>(target.size()), OCI_DEFAULT);
    if (attached == OCI_ERROR && clientSet_.kind() != TextEncoding::Kind::Utf8 &&
        firstCode(err_) == ORA_CHARSET_UNSUPPORTED)
        throw CharsetRefused{};
    check(attached);
    attached_ = true;
    check(oci.AttrSet(svc_, OCI_HTYPE_SVCCTX, server_, 0, OCI_ATTR_SERVER, err_));

    ub4 credentials = OCI_CRED_EXT;
    if (logon != "/") {
        credentials = OCI_CRED_RDBMS;
        const size_t slash = logon.find('/');
        std::string user = setting(logon.substr(0, slash));
        std::string password =
            slash == std::string::npos ? std::string() : setting(logon.substr(slash + 1));
        sword status = oci.AttrSet(session_, OCI_HTYPE_SESSION, user.data(),
                                   static_cast<ub4>(user.size()), OCI_ATTR_USERNAME, err_);
        if (status == OCI_SUCCESS)
            status = oci.AttrSet(session_, OCI_HTYPE_SESSION, password.data(),
                                 static_cast<ub4>(password.size()), OCI_ATTR_PASSWORD, err_);
        wipe(password);
        check(status);
    }
    // A warning here (ORA-28002: the password will expire) stays as the
    // last warning for the logon to show.
    check(oci.SessionBegin(svc_, err_, session_, credentials, OCI_DEFAULT));
    loggedOn_ = true;
    check(oci.AttrSet(svc_, OCI_HTYPE_SVCCTX, session_, 0, OCI_ATTR_SESSION, err_));
    resetError();
}

void OciContext::release() {
    const OciLibrary& oci = api();
    if (loggedOn_ && !dead()) {
        // Ending a session commits pending work on some servers; what the
        // user did not commit is rolled back instead. Neither call may hang
        // on a network that no longer answers.
        setCallTimeout(CleanupCallTimeoutMs);
        if (oci.TransRollback(svc_, err_, OCI_DEFAULT) == OCI_ERROR)
            noteLostConnection(firstCode(err_));
        if (!dead())
            oci.SessionEnd(svc_, err_, session_, OCI_DEFAULT);
    }
    loggedOn_ = false;
    if (attached_) {
        // Local when the connection is gone: the socket is closed.
        oci.ServerDetach(server_, err_, OCI_DEFAULT);
        attached_ = false;
    }
    if (env_) {
        // Frees every handle allocated under it.
        oci.HandleFree(env_, OCI_HTYPE_ENV);
        env_ = nullptr;
    }
    err_ = breakErr_ = nullptr;
    server_ = nullptr;
    svc_ = nullptr;
    session_ = nullptr;
}

std::string OciContext::toClient(std::string_view text) const {
    return clientSet_ == interfaceSet_ ? std::string(text) : toUtf8(interfaceSet_, text);
}

void OciContext::appendFromClient(std::string_view client, std::string& out) const {
    if (clientSet_ == interfaceSet_)
        out.append(client);
    else
        appendFromUtf8(interfaceSet_, out, client);
}

std::string OciContext::own(std::string_view cp932) const {
    return interfaceSet_.kind() == TextEncoding::Kind::ShiftJis
               ? std::string(cp932)
               : fromUtf8(interfaceSet_, cp932::toUtf8(cp932));
}

sb4 OciContext::firstCode(OCIError* handle) const {
    sb4 code = 0;
    char buffer[8];
    if (api().ErrorGet(handle, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer), sizeof buffer,
                       OCI_HTYPE_ERROR) != OCI_SUCCESS)
        return 0;
    return code;
}

void OciContext::noteLostConnection(sb4 code) {
    if (meansLostConnection(code)) {
        markDead();
        return;
    }
    // Other errors too may come from a connection that is gone (a call
    // timeout, a reset by the peer); the server handle knows.
    ub4 status = OCI_SERVER_NORMAL;
    if (server_ && attached_ &&
        api().AttrGet(server_, OCI_HTYPE_SERVER, &status, nullptr, OCI_ATTR_SERVER_STATUS,
                      breakErr_) == OCI_SUCCESS &&
        status == OCI_SERVER_NOT_CONNECTED)
        markDead();
}

void OciContext::check(sword status, OCIStmt* stmt, std::string_view statement) {
    if (status == OCI_SUCCESS)
        return;
    if (status != OCI_SUCCESS_WITH_INFO)
        fail(status, stmt, statement);
    const OciLibrary& oci = api();
    warning_.clear();
    warningCode_ = 0;
    char buffer[4096];
    for (ub4 record = 1;; ++record) {
        sb4 code = 0;
        buffer[0] = 0;
        if (oci.ErrorGet(err_, record, nullptr, &code, reinterpret_cast<OraText*>(buffer),
                         sizeof buffer, OCI_HTYPE_ERROR) != OCI_SUCCESS)
            break;
        if (record == 1)
            warningCode_ = code;
        std::string_view line(buffer, strnlen(buffer, sizeof buffer));
        while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        if (!warning_.empty())
            warning_ += '\n';
        appendFromClient(line, warning_);
    }
}

std::string OciContext::takeWarning() {
    std::string text = std::move(warning_);
    warning_.clear();
    warningCode_ = 0;
    return text;
}

void OciContext::fail(sword status, OCIStmt* stmt, std::string_view statement) {
    const OciLibrary& oci = api();
    std::string message;
    sb4 code = 0;
    if (status == OCI_ERROR || status == OCI_SUCCESS_WITH_INFO || status == OCI_NO_DATA) {
        char buffer[4096];
        for (ub4 record = 1;; ++record) {
            sb4 recordCode = 0;
            buffer[0] = 0;
            if (oci.ErrorGet(err_, record, nullptr, &recordCode, reinterpret_cast<OraText*>(buffer),
                             sizeof buffer, OCI_HTYPE_ERROR) != OCI_SUCCESS)
                break;
            if (record == 1)
                code = recordCode;
            std::string_view line(buffer, strnlen(buffer, sizeof buffer));
            while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
                line.remove_suffix(1);
            if (!message.empty())
                message += '\n';
            appendFromClient(line, message);
        }
    }
    noteLostConnection(code);
    if (message.empty())
        message =
            own(status == OCI_INVALID_HANDLE
                    ? japanese(u"Oracleクライアントの呼び出しに失敗しました（無効なハンドル）。")
                    : japanese(u"Oracleクライアントの呼び出しに失敗しました。") + " (status " +
                          std::to_string(status) + ")");
    int position = 0;
    if (stmt && code != ORA_USER_CANCEL) {
        ub2 offset = 0;
        if (oci.AttrGet(stmt, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET,
                        err_) == OCI_SUCCESS)
            position = clientSet_ == interfaceSet_
                           ? offset
                           : static_cast<int>(offsetFromUtf8(interfaceSet_, statement, offset));
    }
    // A cancelled call is reported with its text like any other failure, so
    // no caller takes it for a success without an error.
    lastErrorText_ = message;
    lastErrorPos_ = position;
    if (code == ORA_USER_CANCEL)
        throw InterruptedError(message, interfaceSet_);
    throw DatabaseError(message, interfaceSet_);
}

void OciContext::refuse(const std::string& cp932) {
    lastErrorText_ = own(cp932);
    lastErrorPos_ = 0;
    throw DatabaseError(lastErrorText_, interfaceSet_);
}

void OciContext::resetError() {
    lastErrorText_.clear();
    lastErrorPos_ = 0;
}

void OciContext::requireAlive() {
    if (dead())
        refuse(japanese(u"Oracleとの接続が切れています。次のコマンドで接続し直します。"));
}

void OciContext::enterBreakable() {
    requireAlive();
    std::lock_guard guard(breakMutex_);
    if (stopRequested_) {
        lastErrorText_ = own(japanese(u"中断されました。"));
        lastErrorPos_ = 0;
        throw InterruptedError(lastErrorText_, interfaceSet_);
    }
    inBreakable_ = true;
}

void OciContext::leaveBreakable(sword status) {
    bool stray = false;
    {
        std::lock_guard guard(breakMutex_);
        inBreakable_ = false;
        stray = breakSent_;
        breakSent_ = false;
    }
    if (!stray || dead())
        return;
    if (status == OCI_ERROR && firstCode(err_) == ORA_USER_CANCEL)
        return; // the break ended this call
    // The break reached the server after the call had ended and would
    // cancel the next one: a ping takes it (failing with ORA-01013).
    setCallTimeout(CleanupCallTimeoutMs);
    if (api().Ping(svc_, breakErr_, OCI_DEFAULT) == OCI_ERROR)
        noteLostConnection(firstCode(breakErr_));
    setCallTimeout(0);
}

void OciContext::interrupt() {
    std::lock_guard guard(breakMutex_);
    if (stopRequested_)
        return; // one break per stop
    stopRequested_ = true;
    // svc_ and breakErr_ are set before the connection is handed out and
    // stay until it is destroyed, which no interrupt can outlive.
    if (inBreakable_ && !dead()) {
        api().Break(svc_, breakErr_);
        breakSent_ = true;
    }
}

void OciContext::clearInterrupt() {
    std::lock_guard guard(breakMutex_);
    stopRequested_ = false;
}

void OciContext::setCallTimeout(ub4 milliseconds) {
    // Clients before 18c do not know the attribute; their calls stay
    // unbounded.
    if (svc_)
        api().AttrSet(svc_, OCI_HTYPE_SVCCTX, &milliseconds, 0, OCI_ATTR_CALL_TIMEOUT, breakErr_);
}

void OciContext::commit() {
    requireAlive();
    check(api().TransCommit(svc_, err_, OCI_DEFAULT));
}

void OciContext::rollback() {
    // A lost session took its transaction with it: nothing to roll back.
    if (dead())
        return;
    check(api().TransRollback(svc_, err_, OCI_DEFAULT));
}

} // namespace tarnwick::oracle::oci
