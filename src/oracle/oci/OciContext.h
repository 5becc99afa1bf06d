#pragma once
// One logged-on Oracle session: the environment (threaded, with the client
// character set of the interface's set: JA16SJISTILDE for Shift-JIS,
// AL32UTF8 for UTF-8, JA16EUCTILDE or JA16EUC for EUC-JP, the WE8/US7 set of
// a single-byte set; AL32UTF8 where the client library cannot offer the set,
// the texts then converted between it and the interface's set),
// the service context with its server and session, the error handles, and
// the last server error and warning. Shared by the connection and the
// result sets it opened, so whichever ends last frees the handles.
//
// The logon text is split at its first "/" into user and password; "/"
// alone logs on with external authentication. The password goes into the
// session handle and is wiped from every copy this class made; it is never
// kept, logged or put into a message.
//
// Stopping: interrupt() asks the calls made through breakable() to end.
// It sends one OCIBreak when such a call runs (the call then fails with
// ORA-01013) and none otherwise; until clearInterrupt(), every further
// breakable call fails at once without going to the server, while the
// other calls (the cleanup that releases locks, rollbacks) run unbroken. A
// break that reached the server just after its call had ended would cancel
// the session's next call; breakable() takes it up at once with a ping.
// OCIReset is never called: it belongs to non-blocking mode.
//
// A lost connection (ORA-03113 and its kin, or the server handle reporting
// it) marks the session dead. A dead session makes no more round trips:
// rollback() does nothing (the server has rolled back), other calls fail at
// once, and the end of the session only frees its handles. Cleanup calls
// run with a call timeout, so an unanswered network cannot hold them.
//
// Thread: one thread at a time (the interface's call lock), except
// interrupt(), markDead() and dead(), which any thread may call at any time.
#include "DatabaseError.h"
#include "OciLibrary.h"
#include "TextEncoding.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tarnwick::oracle::oci {

// Milliseconds a cleanup call (rollback, session end) may take before the
// client gives it up.
inline constexpr ub4 CleanupCallTimeoutMs = 5000;

class OciContext {
public:
    // connectString, logon: CP932, as the settings hold them. interfaceSet:
    // the set of the statements, values and texts the engine takes and gives.
    OciContext(std::shared_ptr<const OciLibrary> library, const std::string& connectString,
               const std::string& logon, TextEncoding interfaceSet = TextEncoding::shiftJis());
    ~OciContext();
    OciContext(const OciContext&) = delete;
    OciContext& operator=(const OciContext&) = delete;

    const OciLibrary& api() const { return *library_; }
    OCIEnv* env() const { return env_; }
    OCIError* err() const { return err_; }
    OCISvcCtx* svc() const { return svc_; }
    // The set the client library speaks (the environment's), and the
    // interface's; they differ only when the client speaks AL32UTF8 in
    // place of a set it could not offer.
    const TextEncoding& clientSet() const { return clientSet_; }
    const TextEncoding& interfaceSet() const { return interfaceSet_; }

    // Interface text in the client's character set, and back.
    std::string toClient(std::string_view text) const;
    void appendFromClient(std::string_view client, std::string& out) const;
    // The engine's own CP932 text in the interface's set.
    std::string own(std::string_view cp932) const;

    // Throws for a failed call: InterruptedError for a call ended by a
    // break, else DatabaseError; either way with every line of the error
    // records, which also become the last server error. `stmt` (when given)
    // supplies the parse error offset into `statement` (the interface text).
    [[noreturn]] void fail(sword status, OCIStmt* stmt = nullptr, std::string_view statement = {});
    // Throws for a failure; keeps the text of a success with information as
    // the last warning.
    void check(sword status, OCIStmt* stmt = nullptr, std::string_view statement = {});
    // A refusal that is not the server's (CP932 text), recorded as the last
    // error in the interface's set.
    [[noreturn]] void refuse(const std::string& cp932);

    const std::string& lastErrorText() const { return lastErrorText_; }
    int lastErrorPos() const { return lastErrorPos_; }
    void resetError();
    void setError(std::string text, int position) {
        lastErrorText_ = std::move(text);
        lastErrorPos_ = position;
    }
    // The error records of the last success with information, and its first
    // code; cleared by takeWarning().
    sb4 warningCode() const { return warningCode_; }
    std::string takeWarning();

    // Runs one call that a stop may end (see above).
    template <typename Call> sword breakable(Call call) {
        enterBreakable();
        const sword status = call();
        leaveBreakable(status);
        return status;
    }
    void interrupt();
    void clearInterrupt();

    // Dead: the connection is gone or was given up. Round trips are not made.
    bool dead() const { return dead_.load(std::memory_order_acquire); }
    void markDead() { dead_.store(true, std::memory_order_release); }
    // Throws DatabaseError (and records it) when the session is dead.
    void requireAlive();

    void commit();
    void rollback();
    // Sets the call timeout for the cleanup calls that follow; 0 lifts it.
    void setCallTimeout(ub4 milliseconds);

private:
    void createEnvironment();
    bool tryEnvironment(ub2 charset, TextEncoding set);
    void logOn(const std::string& connectString, const std::string& logon);
    void release();
    void enterBreakable();
    void leaveBreakable(sword status);
    // The first error code of the records on `handle`, 0 when none.
    sb4 firstCode(OCIError* handle) const;
    void noteLostConnection(sb4 code);

    std::shared_ptr<const OciLibrary> library_;
    OCIEnv* env_ = nullptr;
    OCIError* err_ = nullptr;
    OCIError* breakErr_ = nullptr;
    OCIServer* server_ = nullptr;
    OCISvcCtx* svc_ = nullptr;
    OCISession* session_ = nullptr;
    bool attached_ = false;
    bool loggedOn_ = false;
    TextEncoding interfaceSet_;
    TextEncoding clientSet_;
    std::atomic<bool> dead_{false};
    // Guards the stop state below against interrupt() from another thread.
    std::mutex breakMutex_;
    bool stopRequested_ = false;
    bool inBreakable_ = false;
    bool breakSent_ = false;
    std::string lastErrorText_;
    int lastErrorPos_ = 0;
    std::string warning_;
    sb4 warningCode_ = 0;
};

} // namespace tarnwick::oracle::oci
