#include "OciContext.h"

#include "Cp932Utf8.h"

#include <cstring>
#include <string>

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

} // namespace

OciContext::OciContext(std::shared_ptr<const OciLibrary> library, const std::string& connectString,
                       const std::string& logon)
    : library_(std::move(library)) {
    try {
        createEnvironment();
        logOn(connectString, logon);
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
    // A first environment in the client's default settings, only to look up
    // the id of the character set the session is to speak.
    OCIEnv* probe = nullptr;
    sword status = oci.EnvNlsCreate(&probe, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0,
                                    nullptr, 0, 0);
    if (status != OCI_SUCCESS || !probe) {
        if (probe)
            oci.HandleFree(probe, OCI_HTYPE_ENV);
        throw DatabaseError("The Oracle client library (" + library_->path +
                            ") could not create an environment (OCIEnvNlsCreate status " +
                            std::to_string(status) + "); check its installation and ORACLE_HOME.");
    }
    ub2 charset = oci.NlsCharSetNameToId(probe, reinterpret_cast<const OraText*>("JA16SJISTILDE"));
    oci.HandleFree(probe, OCI_HTYPE_ENV);
    utf8_ = charset == 0;
    if (utf8_)
        charset = AL32UTF8_ID;

    status = oci.EnvNlsCreate(&env_, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                              charset, charset);
    if (status != OCI_SUCCESS || !env_)
        throw DatabaseError("The Oracle client library (" + library_->path +
                            ") could not create an environment for character set id " +
                            std::to_string(charset) + " (status " + std::to_string(status) + ").");
    auto alloc = [&](void** handle, ub4 type) {
        if (oci.HandleAlloc(env_, handle, type, 0, nullptr) != OCI_SUCCESS)
            throw DatabaseError("The Oracle client library could not allocate a handle (type " +
                                std::to_string(type) + ").");
    };
    alloc(reinterpret_cast<void**>(&err_), OCI_HTYPE_ERROR);
    alloc(reinterpret_cast<void**>(&breakErr_), OCI_HTYPE_ERROR);
    alloc(reinterpret_cast<void**>(&server_), OCI_HTYPE_SERVER);
    alloc(reinterpret_cast<void**>(&svc_), OCI_HTYPE_SVCCTX);
    alloc(reinterpret_cast<void**>(&session_), OCI_HTYPE_SESSION);
}

void OciContext::logOn(const std::string& connectString, const std::string& logon) {
    const OciLibrary& oci = api();
    const std::string target = toClient(connectString);
    check(oci.ServerAttach(server_, err_, text(target), static_cast<sb4>(target.size()),
                           OCI_DEFAULT));
    attached_ = true;
    check(oci.AttrSet(svc_, OCI_HTYPE_SVCCTX, server_, 0, OCI_ATTR_SERVER, err_));

    ub4 credentials = OCI_CRED_EXT;
    if (logon != "/") {
        credentials = OCI_CRED_RDBMS;
        const size_t slash = logon.find('/');
        std::string user = toClient(logon.substr(0, slash));
        std::string password =
            slash == std::string::npos ? std::string() : toClient(logon.substr(slash + 1));
        sword status = oci.AttrSet(session_, OCI_HTYPE_SESSION, user.data(),
                                   static_cast<ub4>(user.size()), OCI_ATTR_USERNAME, err_);
        if (status == OCI_SUCCESS)
            status = oci.AttrSet(session_, OCI_HTYPE_SESSION, password.data(),
                                 static_cast<ub4>(password.size()), OCI_ATTR_PASSWORD, err_);
        wipe(password);
        check(status);
    }
    check(oci.SessionBegin(svc_, err_, session_, credentials, OCI_DEFAULT));
    loggedOn_ = true;
    check(oci.AttrSet(svc_, OCI_HTYPE_SVCCTX, session_, 0, OCI_ATTR_SESSION, err_));
    resetError();
}

void OciContext::release() {
    const OciLibrary& oci = api();
    if (loggedOn_) {
        // Ending a session commits pending work on some servers; what the
        // user did not commit is rolled back instead.
        oci.TransRollback(svc_, err_, OCI_DEFAULT);
        oci.SessionEnd(svc_, err_, session_, OCI_DEFAULT);
        loggedOn_ = false;
    }
    if (attached_) {
        oci.ServerDetach(server_, err_, OCI_DEFAULT);
        attached_ = false;
    }
    if (env_) {
        // Frees every handle allocated under it.
        oci.HandleFree(env_, OCI_HTYPE_ENV);
        env_ = nullptr;
    }
}

std::string OciContext::toClient(std::string_view cp932) const {
    return utf8_ ? cp932::toUtf8(cp932) : std::string(cp932);
}

void OciContext::appendFromClient(std::string_view client, std::string& out) const {
    if (utf8_)
        cp932::appendCp932(out, client);
    else
        out.append(client);
}

void OciContext::fail(sword status, OCIStmt* stmt, std::string_view statement) {
    const OciLibrary& oci = api();
    std::string message;
    sb4 firstCode = 0;
    if (status == OCI_ERROR || status == OCI_SUCCESS_WITH_INFO || status == OCI_NO_DATA) {
        char buffer[4096];
        for (ub4 record = 1;; ++record) {
            sb4 code = 0;
            buffer[0] = 0;
            if (oci.ErrorGet(err_, record, nullptr, &code, reinterpret_cast<OraText*>(buffer),
                             sizeof buffer, OCI_HTYPE_ERROR) != OCI_SUCCESS)
                break;
            if (record == 1)
                firstCode = code;
            std::string_view line(buffer, strnlen(buffer, sizeof buffer));
            while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
                line.remove_suffix(1);
            if (!message.empty())
                message += '\n';
            appendFromClient(line, message);
        }
    }
    if (firstCode == ORA_USER_CANCEL || interrupted_.exchange(false))
        throw InterruptedError(message.empty() ? "The call was interrupted." : message);
    if (message.empty())
        message = status == OCI_INVALID_HANDLE
                      ? "Oracle client call failed: invalid handle."
                      : "Oracle client call failed (status " + std::to_string(status) + ").";
    int position = 0;
    if (stmt) {
        ub2 offset = 0;
        if (oci.AttrGet(stmt, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET,
                        err_) == OCI_SUCCESS)
            position = utf8_ ? static_cast<int>(cp932::cp932OffsetOf(statement, offset)) : offset;
    }
    lastErrorText_ = message;
    lastErrorPos_ = position;
    throw DatabaseError(message);
}

void OciContext::refuse(const std::string& text) {
    lastErrorText_ = text;
    lastErrorPos_ = 0;
    throw DatabaseError(text);
}

void OciContext::resetError() {
    lastErrorText_.clear();
    lastErrorPos_ = 0;
}

void OciContext::throwIfInterrupted() {
    if (interrupted_.exchange(false))
        throw InterruptedError("The call was interrupted.");
}

void OciContext::interrupt() {
    interrupted_.store(true);
    // svc_ and breakErr_ are set before the connection is handed out and
    // stay until it is destroyed, which no interrupt can outlive.
    api().Break(svc_, breakErr_);
    api().Reset(svc_, breakErr_);
}

void OciContext::commit() {
    check(api().TransCommit(svc_, err_, OCI_DEFAULT));
}

void OciContext::rollback() {
    check(api().TransRollback(svc_, err_, OCI_DEFAULT));
}

} // namespace tarnwick::oracle::oci
