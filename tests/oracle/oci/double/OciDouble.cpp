// The OCI test double: handles, a scripted server and the exported calls.
// One mutex guards all of it; a call that blocks until OCIBreak waits on a
// condition variable with the mutex released.
#include "OciDouble.h"

#include "TextEncodingUtf8.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <type_traits>

using namespace tarnwick::oracle::oci;
using tarnwick::TextEncoding;

namespace ocidouble {
namespace {

constexpr std::uint32_t Magic = 0x0C1D0B1E;

struct Handle {
    std::uint32_t magic = Magic;
    ub4 type = 0;
    struct Env* env = nullptr;
    virtual ~Handle() { magic = 0; }
};

struct Env : Handle {
    std::set<Handle*> children;
    ub2 charset = 0;
};

struct Error : Handle {
    std::vector<ErrorRecord> records;
};

struct Server : Handle {
    bool dead = false; // the connection dropped
};
struct Session : Handle {
    std::string user;
    std::string password;
};
struct SvcCtx : Handle {
    Server* server = nullptr;
    Session* session = nullptr;
    ub4 callTimeout = 0; // ms, 0: none
    bool inCall = false; // a call of this session waits in the double
    bool breakDelivered = false;
    bool pendingBreak = false;     // arrived outside a call: cancels the next one
    std::vector<std::string> held; // locked resources, in the order taken
    std::vector<std::pair<std::string, size_t>> savepoints; // name, locks held then
    std::map<std::string, std::string> nls;                 // ALTER SESSION SET NAME = 'VALUE'
};

struct Define {
    void* value = nullptr;
    sb4 size = 0;
    ub2 type = 0;
    sb2* indicators = nullptr;
    ub2* lengths = nullptr;
    ub2* codes = nullptr;
};

struct EncodedCell {
    sb2 indicator = 0;
    std::string bytes;
};

struct Stmt : Handle {
    SvcCtx* svc = nullptr;
    std::string text;       // as the server reads it (UTF-8)
    std::string clientText; // as the client sent it
    bool describedOnly = false;
    ub2 statementType = 0;
    Reply reply;
    bool executed = false;
    std::int64_t cursor = 0;
    std::uint64_t rowCount = 0;
    ub4 rowsFetched = 0;
    ub2 parseOffset = 0;
    ub4 prefetch = 0;
    int fetchCalls = 0;
    std::map<ub4, Define> defines;
    std::map<std::string, std::string> binds; // name -> value, "\x01NULL" for NULL
    // Per row template and column, the value as the define asks for it.
    std::vector<std::vector<EncodedCell>> encoded;
};

struct Param {
    std::uint32_t magic = Magic;
    Column column;
};

struct FileLocator {
    std::uint32_t magic = Magic;
    bool filled = false;
};

struct Define_ : Handle {}; // the define handle the engine receives
struct Bind_ : Handle {};

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Reply> replies;
    ErrorRecord logonError;
    JapaneseCharset japanese = JapaneseCharset::Full;
    bool envWithInfo = false;
    std::map<std::pair<std::string, std::string>, std::vector<UserError>> userErrors;
    std::map<std::string, SvcCtx*> lockOwners;
    std::set<Server*> servers;
    bool networkCut = false;
    Log log;
    int blocked = 0;
};

State& state() {
    static State s;
    return s;
}

using Lock = std::unique_lock<std::mutex>;

// A caller passes type 0 when the claimed type is not T's: the object may
// then be a descriptor, which is no Handle and must not be read as one.
template <typename T> T* as(const void* handle, ub4 type) {
    if (!handle || type == 0)
        return nullptr;
    auto* h = static_cast<Handle*>(const_cast<void*>(handle));
    if (h->magic != Magic || h->type != type)
        return nullptr;
    return static_cast<T*>(h);
}

void setError(OCIError* errhp, std::vector<ErrorRecord> records) {
    if (auto* e = as<Error>(errhp, OCI_HTYPE_ERROR))
        e->records = std::move(records);
}

sword failWith(OCIError* errhp, sb4 code, const std::string& text) {
    setError(errhp, {{code, text}});
    return OCI_ERROR;
}

// The set an environment's client character set id names; AL32UTF8 (and
// anything unknown) is UTF-8, which the server text already is.
TextEncoding clientSetOf(const Env* env) {
    using K = TextEncoding::Kind;
    switch (env ? env->charset : AL32UTF8_ID) {
    case Ja16SjisTildeId:
    case Ja16SjisId:
        return TextEncoding(K::ShiftJis);
    case Ja16EucId:
    case Ja16EucTildeId:
        return TextEncoding(K::EucJp);
    case UsAsciiId:
        return TextEncoding(K::Ascii);
    case We8Iso8859P1Id:
        return TextEncoding(K::Latin1);
    default:
        return TextEncoding::utf8();
    }
}

// Server text (UTF-8) as the client receives it: what its set cannot hold
// becomes '?', as the client library's conversion does.
std::string toClient(const Env* env, const std::string& utf8) {
    return tarnwick::fromUtf8(clientSetOf(env), utf8);
}

std::string toServer(const Env* env, const std::string& client) {
    return tarnwick::toUtf8(clientSetOf(env), client);
}

bool isJapaneseCharset(ub2 id) {
    return id == Ja16SjisTildeId || id == Ja16SjisId || id == Ja16EucId || id == Ja16EucTildeId;
}

template <typename T> T* allocate(Env* env, ub4 type) {
    auto* h = new T;
    h->type = type;
    h->env = env;
    env->children.insert(h);
    ++state().log.liveHandles;
    return h;
}

std::string upperFirstWord(const std::string& text) {
    size_t i = 0;
    for (;;) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (text.compare(i, 2, "--") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos)
                return {};
        } else if (text.compare(i, 2, "/*") == 0) {
            i = text.find("*/", i);
            if (i == std::string::npos)
                return {};
            i += 2;
        } else {
            break;
        }
    }
    std::string word;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
    return word;
}

std::string encodeDate(const std::string& text) {
    int y = 0, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    std::string out(7, '\0');
    out[0] = static_cast<char>(y / 100 + 100);
    out[1] = static_cast<char>(y % 100 + 100);
    out[2] = static_cast<char>(mo);
    out[3] = static_cast<char>(d);
    out[4] = static_cast<char>(h + 1);
    out[5] = static_cast<char>(mi + 1);
    out[6] = static_cast<char>(s + 1);
    return out;
}

std::int64_t totalRows(const Reply& reply) {
    if (reply.rows.empty())
        return 0;
    return reply.rowTotal >= 0 ? reply.rowTotal : static_cast<std::int64_t>(reply.rows.size());
}

enum class Wake { Ready, Break, Timeout, NetworkBack };

// Waits, with the lock held on entry and exit, until `ready()`, a break
// (when `breakable` and the network carries it), the call timeout, or (for
// a call hung on a cut network) the network's return.
template <typename Ready> Wake waitIn(Lock& lock, SvcCtx* svc, bool breakable, Ready ready) {
    State& s = state();
    ++s.blocked;
    svc->inCall = true;
    s.changed.notify_all();
    const bool hung = s.networkCut;
    auto woken = [&] {
        if (hung)
            return !s.networkCut;
        return ready() || (breakable && svc->breakDelivered);
    };
    Wake wake = Wake::Ready;
    if (svc->callTimeout > 0) {
        if (!s.changed.wait_for(lock, std::chrono::milliseconds(svc->callTimeout), woken))
            wake = Wake::Timeout;
    } else {
        s.changed.wait(lock, woken);
    }
    if (wake == Wake::Ready && hung)
        wake = Wake::NetworkBack;
    else if (wake == Wake::Ready && !ready() && svc->breakDelivered)
        wake = Wake::Break;
    svc->breakDelivered = false;
    svc->inCall = false;
    --s.blocked;
    return wake;
}

const char* const CancelText = "ORA-01013: user requested cancel of current operation";
const char* const EndOfFileText = "ORA-03113: end-of-file on communication channel";
const char* const NotConnectedText = "ORA-03114: not connected to ORACLE";
const char* const TimedOutText = "ORA-03156: OCI call timed out";

void drop(SvcCtx* svc) {
    if (svc->server)
        svc->server->dead = true;
}

void releaseLocks(SvcCtx* svc, size_t from) {
    State& s = state();
    for (size_t i = from; i < svc->held.size(); ++i)
        s.lockOwners.erase(svc->held[i]);
    if (from < svc->held.size())
        svc->held.resize(from);
    s.changed.notify_all();
}

void endTransaction(SvcCtx* svc) {
    releaseLocks(svc, 0);
    svc->savepoints.clear();
}

// What a call that ends by `wake` returns (OCI_SUCCESS for Ready).
sword afterWait(Wake wake, SvcCtx* svc, OCIError* errhp, const std::string& what) {
    switch (wake) {
    case Wake::Ready:
        return OCI_SUCCESS;
    case Wake::Break:
        state().log.events.push_back("cancelled:" + what);
        return failWith(errhp, 1013, CancelText);
    case Wake::Timeout:
        drop(svc);
        return failWith(errhp, 3156, TimedOutText);
    case Wake::NetworkBack:
        drop(svc);
        return failWith(errhp, 3113, EndOfFileText);
    }
    return OCI_ERROR;
}

// The start of every call that goes to the server: a dropped connection,
// a break still pending from outside a call, a cut network.
sword roundTrip(Lock& lock, SvcCtx* svc, OCIError* errhp, const std::string& what) {
    State& s = state();
    if (!svc->server || svc->server->dead)
        return failWith(errhp, 3114, NotConnectedText);
    if (svc->pendingBreak) {
        svc->pendingBreak = false;
        s.log.events.push_back("cancelled:" + what);
        return failWith(errhp, 1013, CancelText);
    }
    if (s.networkCut)
        return afterWait(waitIn(lock, svc, false, [] { return false; }), svc, errhp, what);
    return OCI_SUCCESS;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return text.substr(i);
}

// ALTER SESSION SET A = 'x' B = 'y': the session's NLS settings.
void alterSession(SvcCtx* svc, const std::string& text) {
    const std::string u = upper(text);
    size_t at = u.find(" SET ");
    if (at == std::string::npos)
        return;
    at += 5;
    while (at < u.size()) {
        const size_t eq = u.find('=', at);
        const size_t open = u.find('\'', eq);
        const size_t close = open == std::string::npos ? open : u.find('\'', open + 1);
        if (eq == std::string::npos || close == std::string::npos)
            return;
        svc->nls[trim(u.substr(at, eq - at))] = text.substr(open + 1, close - open - 1);
        at = close + 1;
    }
}

const char* const MonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A TIMESTAMP value as text in the session's format: the ISO form the
// engine asks for, else the server's default (DD-MON-RR HH.MI.SSXFF AM).
std::string timestampText(const std::string& value, bool zone, const SvcCtx* svc) {
    const char* name = zone ? "NLS_TIMESTAMP_TZ_FORMAT" : "NLS_TIMESTAMP_FORMAT";
    const auto format = svc->nls.find(name);
    int y = 0, mo = 1, d = 1, h = 0, mi = 0, sec = 0;
    char fraction[16] = "000000";
    char tz[16] = "";
    std::sscanf(value.c_str(), "%d-%d-%d %d:%d:%d.%6[0-9] %15s", &y, &mo, &d, &h, &mi, &sec,
                fraction, tz);
    char out[96];
    if (format != svc->nls.end() && format->second == "YYYY-MM-DD HH24:MI:SS") {
        std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, sec);
    } else {
        std::snprintf(out, sizeof out, "%02d-%s-%02d %02d.%02d.%02d.%s %s%s%s", d,
                      MonthNames[(mo + 11) % 12], y % 100, h % 12 == 0 ? 12 : h % 12, mi, sec,
                      fraction, h < 12 ? "AM" : "PM", zone ? " " : "", zone ? tz : "");
    }
    return out;
}

bool isObjectKind(ub2 type) {
    return type == SQLT_NTY || type == SQLT_REF || type == SQLT_BFILE;
}

// The value as a define of type `define` receives it; nullopt where the
// server refuses the conversion (ORA-00932).
std::optional<EncodedCell> encode(const Cell& cell, ub2 column, ub2 define, const SvcCtx* svc,
                                  const Env* env) {
    const bool interval = column == SQLT_INTERVAL_YM || column == SQLT_INTERVAL_DS;
    if (isObjectKind(column) || isObjectKind(define)) {
        if (column != define)
            return std::nullopt;
        return EncodedCell{static_cast<sb2>(cell ? 0 : -1), {}};
    }
    if (define == SQLT_DAT && interval)
        return std::nullopt;
    if (!cell)
        return EncodedCell{-1, {}};
    const bool binaryFloat = column == SQLT_BFLOAT || column == SQLT_IBFLOAT;
    switch (define) {
    case SQLT_VNU:
        return EncodedCell{0, encodeNumber(*cell)};
    case SQLT_DAT:
        return EncodedCell{0, encodeDate(*cell)};
    case SQLT_BFLOAT: {
        const float value = std::strtof(cell->c_str(), nullptr);
        return EncodedCell{0, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
    }
    case SQLT_BDOUBLE: {
        // A BINARY_FLOAT widened to double keeps its binary value.
        const double value = binaryFloat ? static_cast<double>(std::strtof(cell->c_str(), nullptr))
                                         : std::strtod(cell->c_str(), nullptr);
        return EncodedCell{0, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
    }
    default:
        if (column == SQLT_TIMESTAMP || column == SQLT_TIMESTAMP_LTZ)
            return EncodedCell{0, timestampText(*cell, false, svc)};
        if (column == SQLT_TIMESTAMP_TZ)
            return EncodedCell{0, timestampText(*cell, true, svc)};
        // RAW stays bytes; character data arrives in the client's set.
        if (column == SQLT_BIN || column == SQLT_LBI || column == SQLT_BLOB)
            return EncodedCell{0, *cell};
        return EncodedCell{0, toClient(env, *cell)};
    }
}

} // namespace

void reset() {
    State& s = state();
    Lock lock(s.mutex);
    s.replies.clear();
    s.logonError = {};
    s.japanese = JapaneseCharset::Full;
    s.envWithInfo = false;
    s.userErrors.clear();
    s.networkCut = false;
    const long live = s.log.liveHandles;
    s.log = Log{};
    s.log.liveHandles = live;
    s.changed.notify_all();
}

void script(const std::string& statement, Reply reply) {
    State& s = state();
    Lock lock(s.mutex);
    s.replies[statement] = std::move(reply);
}

void failLogon(ErrorRecord error) {
    State& s = state();
    Lock lock(s.mutex);
    s.logonError = std::move(error);
}

void japaneseCharset(JapaneseCharset support) {
    State& s = state();
    Lock lock(s.mutex);
    s.japanese = support;
}

void offerJapaneseCharset(bool offered) {
    japaneseCharset(offered ? JapaneseCharset::Full : JapaneseCharset::NameUnknown);
}

void envCreateWithInfo(bool withInfo) {
    State& s = state();
    Lock lock(s.mutex);
    s.envWithInfo = withInfo;
}

void userErrors(const std::string& name, const std::string& type, std::vector<UserError> rows) {
    State& s = state();
    Lock lock(s.mutex);
    s.userErrors[{name, type}] = std::move(rows);
}

void dropConnections() {
    State& s = state();
    Lock lock(s.mutex);
    for (Server* server : s.servers)
        server->dead = true;
}

void cutNetwork() {
    State& s = state();
    Lock lock(s.mutex);
    s.networkCut = true;
}

void restoreNetwork() {
    State& s = state();
    Lock lock(s.mutex);
    s.networkCut = false;
    s.changed.notify_all();
}

Log log() {
    State& s = state();
    Lock lock(s.mutex);
    Log out = s.log;
    for (const auto& [resource, owner] : s.lockOwners)
        out.locked.push_back(resource);
    return out;
}

bool waitUntilBlocked(int milliseconds) {
    State& s = state();
    Lock lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&] { return s.blocked > 0; });
}

ub2 statementTypeOf(const std::string& text) {
    static const std::map<std::string, ub2> types = {
        {"SELECT", OCI_STMT_SELECT},     {"WITH", OCI_STMT_SELECT},
        {"UPDATE", OCI_STMT_UPDATE},     {"DELETE", OCI_STMT_DELETE},
        {"INSERT", OCI_STMT_INSERT},     {"CREATE", OCI_STMT_CREATE},
        {"DROP", OCI_STMT_DROP},         {"ALTER", OCI_STMT_ALTER},
        {"BEGIN", OCI_STMT_BEGIN},       {"DECLARE", OCI_STMT_DECLARE},
        {"CALL", OCI_STMT_CALL},         {"MERGE", OCI_STMT_MERGE},
        {"EXPLAIN", OCI_STMT_EXPLAIN},   {"COMMIT", OCI_STMT_COMMIT},
        {"ROLLBACK", OCI_STMT_ROLLBACK}, {"SAVEPOINT", OCI_STMT_UNKNOWN},
    };
    const auto found = types.find(upperFirstWord(text));
    return found == types.end() ? OCI_STMT_UNKNOWN : found->second;
}

std::string encodeNumber(const std::string& text) {
    // Decimal digits D and point P with value = 0.D * 10^P.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::string digits;
    int point = 0;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            seenPoint = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (digits.empty() && c == '0') {
                if (seenPoint)
                    --point;
                continue;
            }
            digits += c;
            if (!seenPoint)
                ++point;
        } else if (c == 'E' || c == 'e') {
            point += std::atoi(text.c_str() + i + 1);
            break;
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        return std::string("\x01\x80", 2);
    if (point % 2 != 0) {
        digits.insert(digits.begin(), '0');
        ++point;
    }
    if (digits.size() % 2 != 0)
        digits += '0';
    const int exponent = point / 2 - 1;
    std::string out(1, '\0');
    const int expByte = 0xC1 + exponent;
    out += static_cast<char>(negative ? (~expByte & 0xFF) : expByte);
    for (size_t k = 0; k < digits.size() && k < 40; k += 2) {
        const int pair = (digits[k] - '0') * 10 + (digits[k + 1] - '0');
        out += static_cast<char>(negative ? 101 - pair : pair + 1);
    }
    if (negative && out.size() - 2 < 20)
        out += static_cast<char>(102);
    out[0] = static_cast<char>(out.size() - 1);
    return out;
}

} // namespace ocidouble

using namespace ocidouble;

extern "C" {

sword OCIEnvNlsCreate(OCIEnv** envp, ub4 mode, void*, void* (*)(void*, std::size_t),
                      void* (*)(void*, void*, std::size_t), void (*)(void*, void*), std::size_t,
                      void**, ub2 charset, ub2) {
    State& s = state();
    Lock lock(s.mutex);
    auto* env = new Env;
    env->type = OCI_HTYPE_ENV;
    env->env = env;
    // Without a character set the environment takes the client's default.
    env->charset = charset != 0 ? charset : UsAsciiId;
    ++s.log.liveHandles;
    *envp = reinterpret_cast<OCIEnv*>(static_cast<Handle*>(env));
    if (isJapaneseCharset(charset) && s.japanese == JapaneseCharset::RefusedAtCreate)
        return OCI_ERROR; // the handle is still allocated and must be freed
    if (charset != 0) {
        s.log.charset = charset;
        s.log.envMode = mode;
    }
    return s.envWithInfo ? OCI_SUCCESS_WITH_INFO : OCI_SUCCESS;
}

ub2 OCINlsCharSetNameToId(void* envhp, const OraText* name) {
    State& s = state();
    Lock lock(s.mutex);
    if (!as<Env>(envhp, OCI_HTYPE_ENV))
        return 0;
    const std::string n(reinterpret_cast<const char*>(name));
    const std::pair<const char*, ub2> japanese[] = {{"JA16SJISTILDE", Ja16SjisTildeId},
                                                    {"JA16SJIS", Ja16SjisId},
                                                    {"JA16EUC", Ja16EucId},
                                                    {"JA16EUCTILDE", Ja16EucTildeId}};
    for (const auto& [known, id] : japanese)
        if (n == known)
            return s.japanese == JapaneseCharset::NameUnknown ? 0 : id;
    if (n == "AL32UTF8")
        return AL32UTF8_ID;
    if (n == "US7ASCII")
        return UsAsciiId;
    if (n == "WE8ISO8859P1")
        return We8Iso8859P1Id;
    return 0;
}

sword OCIHandleAlloc(const void* parent, void** handle, ub4 type, std::size_t, void**) {
    State& s = state();
    Lock lock(s.mutex);
    Env* env = as<Env>(parent, OCI_HTYPE_ENV);
    if (!env)
        return OCI_INVALID_HANDLE;
    Handle* h = nullptr;
    switch (type) {
    case OCI_HTYPE_ERROR:
        h = allocate<Error>(env, type);
        break;
    case OCI_HTYPE_SERVER:
        h = allocate<Server>(env, type);
        s.servers.insert(static_cast<Server*>(h));
        break;
    case OCI_HTYPE_SVCCTX:
        h = allocate<SvcCtx>(env, type);
        break;
    case OCI_HTYPE_SESSION:
        h = allocate<Session>(env, type);
        break;
    default:
        return OCI_INVALID_HANDLE;
    }
    *handle = h;
    return OCI_SUCCESS;
}

static void forget(Handle* h) {
    State& s = state();
    if (h->type == OCI_HTYPE_SERVER)
        s.servers.erase(static_cast<Server*>(h));
    if (h->type == OCI_HTYPE_SVCCTX)
        endTransaction(static_cast<SvcCtx*>(h)); // the session is gone: so are its locks
}

static void freeHandle(Handle* h) {
    State& s = state();
    if (h->type == OCI_HTYPE_ENV) {
        auto* env = static_cast<Env*>(h);
        for (Handle* child : env->children) {
            forget(child);
            delete child;
            --s.log.liveHandles;
        }
        env->children.clear();
    } else {
        forget(h);
        h->env->children.erase(h);
    }
    delete h;
    --s.log.liveHandles;
}

sword OCIHandleFree(void* handle, ub4 type) {
    State& s = state();
    Lock lock(s.mutex);
    auto* h = as<Handle>(handle, type);
    if (!h)
        return OCI_INVALID_HANDLE;
    freeHandle(h);
    return OCI_SUCCESS;
}

sword OCIDescriptorAlloc(const void* parent, void** descriptor, ub4 type, std::size_t, void**) {
    State& s = state();
    Lock lock(s.mutex);
    if (!as<Env>(parent, OCI_HTYPE_ENV) || type != OCI_DTYPE_FILE)
        return OCI_INVALID_HANDLE;
    *descriptor = new FileLocator;
    ++s.log.liveHandles;
    return OCI_SUCCESS;
}

sword OCIDescriptorFree(void* descriptor, ub4 type) {
    State& s = state();
    Lock lock(s.mutex);
    if (type == OCI_DTYPE_FILE) {
        auto* f = static_cast<FileLocator*>(descriptor);
        if (!f || f->magic != Magic)
            return OCI_INVALID_HANDLE;
        f->magic = 0;
        delete f;
        --s.log.liveHandles;
        return OCI_SUCCESS;
    }
    auto* p = static_cast<Param*>(descriptor);
    if (type != OCI_DTYPE_PARAM || !p || p->magic != Magic)
        return OCI_INVALID_HANDLE;
    p->magic = 0;
    delete p;
    --s.log.liveHandles;
    return OCI_SUCCESS;
}

sword OCIErrorGet(void* handle, ub4 recordNo, OraText*, sb4* errcode, OraText* buffer,
                  ub4 bufferSize, ub4 type) {
    State& s = state();
    Lock lock(s.mutex);
    auto* e = as<Error>(handle, OCI_HTYPE_ERROR);
    if (!e || type != OCI_HTYPE_ERROR || bufferSize == 0)
        return OCI_INVALID_HANDLE;
    if (recordNo == 0 || recordNo > e->records.size())
        return OCI_NO_DATA;
    const ErrorRecord& r = e->records[recordNo - 1];
    *errcode = r.code;
    // The library ends each message with a line feed.
    const std::string text = toClient(e->env, r.text) + "\n";
    const size_t n = std::min<size_t>(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return OCI_SUCCESS;
}

sword OCIAttrSet(void* target, ub4 targetType, void* attribute, ub4 size, ub4 attributeType,
                 OCIError*) {
    State& s = state();
    Lock lock(s.mutex);
    if (auto* svc = as<SvcCtx>(target, targetType == OCI_HTYPE_SVCCTX ? targetType : 0)) {
        if (attributeType == OCI_ATTR_SERVER) {
            svc->server = as<Server>(attribute, OCI_HTYPE_SERVER);
        } else if (attributeType == OCI_ATTR_SESSION) {
            svc->session = as<Session>(attribute, OCI_HTYPE_SESSION);
        } else if (attributeType == OCI_ATTR_CALL_TIMEOUT) {
            svc->callTimeout = *static_cast<ub4*>(attribute);
            s.log.callTimeouts.push_back(svc->callTimeout);
        } else {
            return OCI_ERROR;
        }
        return OCI_SUCCESS;
    }
    if (auto* session = as<Session>(target, targetType == OCI_HTYPE_SESSION ? targetType : 0)) {
        const std::string value(static_cast<const char*>(attribute), size);
        if (attributeType == OCI_ATTR_USERNAME)
            session->user = value;
        else if (attributeType == OCI_ATTR_PASSWORD)
            session->password = value;
        else
            return OCI_ERROR;
        return OCI_SUCCESS;
    }
    if (auto* stmt = as<Stmt>(target, targetType == OCI_HTYPE_STMT ? targetType : 0)) {
        if (attributeType != OCI_ATTR_PREFETCH_ROWS)
            return OCI_ERROR;
        stmt->prefetch = *static_cast<ub4*>(attribute);
        s.log.prefetchRows = stmt->prefetch;
        return OCI_SUCCESS;
    }
    return OCI_INVALID_HANDLE;
}

sword OCIAttrGet(const void* target, ub4 targetType, void* attribute, ub4* size, ub4 attributeType,
                 OCIError*) {
    State& s = state();
    Lock lock(s.mutex);
    if (auto* env = as<Env>(target, targetType == OCI_HTYPE_ENV ? targetType : 0)) {
        if (attributeType != OCI_ATTR_ENV_CHARSET_ID)
            return OCI_ERROR;
        *static_cast<ub2*>(attribute) = env->charset;
        return OCI_SUCCESS;
    }
    if (auto* server = as<Server>(target, targetType == OCI_HTYPE_SERVER ? targetType : 0)) {
        if (attributeType != OCI_ATTR_SERVER_STATUS)
            return OCI_ERROR;
        *static_cast<ub4*>(attribute) = server->dead ? OCI_SERVER_NOT_CONNECTED : OCI_SERVER_NORMAL;
        return OCI_SUCCESS;
    }
    if (targetType == OCI_DTYPE_PARAM) {
        auto* p = static_cast<const Param*>(target);
        if (!p || p->magic != Magic)
            return OCI_INVALID_HANDLE;
        switch (attributeType) {
        case OCI_ATTR_DATA_TYPE:
            *static_cast<ub2*>(attribute) = p->column.type;
            return OCI_SUCCESS;
        case OCI_ATTR_DATA_SIZE:
            *static_cast<ub2*>(attribute) = p->column.size;
            return OCI_SUCCESS;
        case OCI_ATTR_PRECISION:
            *static_cast<sb2*>(attribute) = p->column.precision;
            return OCI_SUCCESS;
        case OCI_ATTR_SCALE:
            *static_cast<sb1*>(attribute) = p->column.scale;
            return OCI_SUCCESS;
        case OCI_ATTR_NAME:
            *static_cast<const OraText**>(attribute) =
                reinterpret_cast<const OraText*>(p->column.name.data());
            *size = static_cast<ub4>(p->column.name.size());
            return OCI_SUCCESS;
        case OCI_ATTR_TYPE_NAME:
            *static_cast<const OraText**>(attribute) =
                reinterpret_cast<const OraText*>(p->column.typeName.data());
            *size = static_cast<ub4>(p->column.typeName.size());
            return OCI_SUCCESS;
        default:
            return OCI_ERROR;
        }
    }
    auto* stmt = as<Stmt>(target, targetType == OCI_HTYPE_STMT ? targetType : 0);
    if (!stmt)
        return OCI_INVALID_HANDLE;
    switch (attributeType) {
    case OCI_ATTR_STMT_TYPE:
        *static_cast<ub2*>(attribute) = stmt->statementType;
        return OCI_SUCCESS;
    case OCI_ATTR_ROW_COUNT:
        *static_cast<ub4*>(attribute) = static_cast<ub4>(stmt->rowCount);
        return OCI_SUCCESS;
    case OCI_ATTR_UB8_ROW_COUNT:
        std::memcpy(attribute, &stmt->rowCount, sizeof stmt->rowCount);
        return OCI_SUCCESS;
    case OCI_ATTR_ROWS_FETCHED:
        *static_cast<ub4*>(attribute) = stmt->rowsFetched;
        return OCI_SUCCESS;
    case OCI_ATTR_PARSE_ERROR_OFFSET:
        *static_cast<ub2*>(attribute) = stmt->parseOffset;
        return OCI_SUCCESS;
    case OCI_ATTR_PARAM_COUNT:
        if (!stmt->executed)
            return OCI_ERROR;
        *static_cast<ub4*>(attribute) = static_cast<ub4>(stmt->reply.columns.size());
        return OCI_SUCCESS;
    default:
        return OCI_ERROR;
    }
}

sword OCIParamGet(const void* handle, ub4 handleType, OCIError* errhp, void** param, ub4 position) {
    State& s = state();
    Lock lock(s.mutex);
    auto* stmt = as<Stmt>(handle, handleType == OCI_HTYPE_STMT ? handleType : 0);
    if (!stmt)
        return OCI_INVALID_HANDLE;
    if (!stmt->executed || position == 0 || position > stmt->reply.columns.size())
        return failWith(errhp, 24334, "ORA-24334: no descriptor for this position");
    auto* p = new Param;
    p->column = stmt->reply.columns[position - 1];
    p->column.name = toClient(stmt->env, p->column.name);
    p->column.typeName = toClient(stmt->env, p->column.typeName);
    ++s.log.liveHandles;
    *param = p;
    return OCI_SUCCESS;
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblinkLength,
                      ub4) {
    State& s = state();
    Lock lock(s.mutex);
    if (!as<Server>(srvhp, OCI_HTYPE_SERVER))
        return OCI_INVALID_HANDLE;
    s.log.connectString.assign(reinterpret_cast<const char*>(dblink), dblinkLength);
    auto* server = as<Server>(srvhp, OCI_HTYPE_SERVER);
    if (isJapaneseCharset(server->env->charset) && s.japanese == JapaneseCharset::RefusedAtAttach)
        return failWith(errhp, 12737,
                        "ORA-12737: Instant Client Light: unsupported server character set "
                        "JA16SJISTILDE");
    if (s.logonError.code != 0 && s.logonError.code != 1017 && s.logonError.code != 28002) {
        setError(errhp, {s.logonError});
        return OCI_ERROR;
    }
    return OCI_SUCCESS;
}

sword OCIServerDetach(OCIServer* srvhp, OCIError*, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    if (!as<Server>(srvhp, OCI_HTYPE_SERVER))
        return OCI_INVALID_HANDLE;
    s.log.events.push_back("detach");
    return OCI_SUCCESS;
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credentials, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* svc = as<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    auto* session = as<Session>(usrhp, OCI_HTYPE_SESSION);
    if (!svc || !session || !svc->server)
        return OCI_INVALID_HANDLE;
    s.log.credentials = credentials;
    s.log.user = session->user;
    s.log.password = session->password;
    if (s.logonError.code == 1017) {
        setError(errhp, {s.logonError});
        return OCI_ERROR;
    }
    if (s.logonError.code == 28002) { // the password will expire: a warning
        setError(errhp, {s.logonError});
        return OCI_SUCCESS_WITH_INFO;
    }
    return OCI_SUCCESS;
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession*, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* svc = as<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc)
        return OCI_INVALID_HANDLE;
    if (const sword status = roundTrip(lock, svc, errhp, "end"); status != OCI_SUCCESS)
        return status;
    s.log.events.push_back("end");
    endTransaction(svc);
    return OCI_SUCCESS;
}

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError*, const OraText* text,
                      ub4 textLength, const OraText*, ub4, ub4, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* svc = as<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc)
        return OCI_INVALID_HANDLE;
    auto* stmt = allocate<Stmt>(svc->env, OCI_HTYPE_STMT);
    stmt->svc = svc;
    stmt->clientText.assign(reinterpret_cast<const char*>(text), textLength);
    stmt->text = toServer(svc->env, stmt->clientText);
    const auto found = s.replies.find(stmt->text);
    if (found != s.replies.end())
        stmt->reply = found->second;
    stmt->statementType = stmt->reply.statementType >= 0
                              ? static_cast<ub2>(stmt->reply.statementType)
                              : statementTypeOf(stmt->text);
    *stmthp = reinterpret_cast<OCIStmt*>(static_cast<Handle*>(stmt));
    return OCI_SUCCESS;
}

sword OCIStmtRelease(OCIStmt* stmthp, OCIError*, const OraText*, ub4, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* stmt = as<Stmt>(stmthp, OCI_HTYPE_STMT);
    if (!stmt)
        return OCI_INVALID_HANDLE;
    freeHandle(stmt);
    return OCI_SUCCESS;
}

// USER_ERRORS rows for the bound name (:1) and type (:2).
Reply userErrorsReply(const Stmt* stmt) {
    State& s = state();
    Reply reply;
    reply.columns = {
        {"LINE", SQLT_NUM, 22, 0, 0}, {"POSITION", SQLT_NUM, 22, 0, 0}, {"TEXT", SQLT_CHR, 4000}};
    const auto bound = [&](const char* name) {
        const auto found = stmt->binds.find(name);
        return found == stmt->binds.end() ? std::string() : found->second;
    };
    const auto found = s.userErrors.find({bound(":1"), bound(":2")});
    if (found != s.userErrors.end())
        for (const UserError& e : found->second)
            reply.rows.push_back({std::to_string(e.line), std::to_string(e.position), e.text});
    return reply;
}

// SAVEPOINT and ROLLBACK TO [SAVEPOINT]: the savepoint list and the locks.
sword savepoint(SvcCtx* svc, OCIError* errhp, const std::string& text) {
    const std::string u = upper(trim(text));
    if (u.rfind("SAVEPOINT ", 0) == 0) {
        const std::string name = trim(u.substr(10));
        std::erase_if(svc->savepoints, [&](const auto& p) { return p.first == name; });
        svc->savepoints.emplace_back(name, svc->held.size());
        return OCI_SUCCESS;
    }
    std::string name = trim(u.substr(u.find(" TO ") + 4));
    if (name.rfind("SAVEPOINT ", 0) == 0)
        name = trim(name.substr(10));
    auto found = std::find_if(svc->savepoints.begin(), svc->savepoints.end(),
                              [&](const auto& p) { return p.first == name; });
    if (found == svc->savepoints.end())
        return failWith(errhp, 1086,
                        "ORA-01086: savepoint '" + name +
                            "' never established in this session or is invalid");
    releaseLocks(svc, found->second);
    svc->savepoints.erase(found + 1, svc->savepoints.end());
    return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmthp, OCIError* errhp, ub4 iters, ub4,
                     const OCISnapshot*, OCISnapshot*, ub4 mode) {
    State& s = state();
    Lock lock(s.mutex);
    auto* stmt = as<Stmt>(stmthp, OCI_HTYPE_STMT);
    auto* svc = as<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc || !stmt || stmt->svc != svc)
        return OCI_INVALID_HANDLE;
    const bool describeOnly = (mode & OCI_DESCRIBE_ONLY) != 0;
    const std::string what = (describeOnly ? "describe:" : "execute:") + stmt->text;
    if (const sword status = roundTrip(lock, svc, errhp, what); status != OCI_SUCCESS)
        return status;
    s.log.events.push_back(what);
    std::vector<std::string> binds;
    for (const auto& [name, value] : stmt->binds)
        binds.push_back(name + "=" + value);
    s.log.binds.push_back(std::move(binds));
    const bool query = stmt->statementType == OCI_STMT_SELECT;
    if (query && upper(stmt->text).find("USER_ERRORS") != std::string::npos)
        stmt->reply = userErrorsReply(stmt);
    if (!stmt->reply.errors.empty()) { // a parse or name error: found by a describe too
        // Scripted in the server's text; the client counts its own bytes.
        stmt->parseOffset = static_cast<ub2>(tarnwick::offsetFromUtf8(
            clientSetOf(stmt->env), stmt->clientText, stmt->reply.parseOffset));
        setError(errhp, stmt->reply.errors);
        return OCI_ERROR;
    }
    if (describeOnly) {
        stmt->executed = true;
        stmt->describedOnly = true;
        return OCI_SUCCESS;
    }
    if (iters == 0 && !query)
        return failWith(errhp, 24333, "ORA-24333: zero iteration count");
    const Reply& reply = stmt->reply;
    if (reply.dropAtExecute) {
        drop(svc);
        return failWith(errhp, 3113, EndOfFileText);
    }
    if (reply.blockExecute) {
        const Wake wake = waitIn(lock, svc, true, [] { return false; });
        return afterWait(wake == Wake::Ready ? Wake::Break : wake, svc, errhp, what);
    }
    for (const std::string& resource : reply.locks) {
        auto free = [&] {
            const auto owner = s.lockOwners.find(resource);
            return owner == s.lockOwners.end() || owner->second == svc;
        };
        if (!free())
            if (const sword status = afterWait(waitIn(lock, svc, true, free), svc, errhp, what);
                status != OCI_SUCCESS)
                return status;
        if (s.lockOwners.emplace(resource, svc).second)
            svc->held.push_back(resource);
    }
    const std::string word = upperFirstWord(stmt->text);
    if (word == "SAVEPOINT" ||
        (word == "ROLLBACK" && upper(stmt->text).find(" TO ") != std::string::npos)) {
        if (const sword status = savepoint(svc, errhp, stmt->text); status != OCI_SUCCESS)
            return status;
    } else if (word == "ALTER" && upper(stmt->text).find("SESSION") != std::string::npos) {
        alterSession(svc, stmt->text);
    }
    stmt->executed = true;
    stmt->describedOnly = false;
    stmt->cursor = 0;
    stmt->rowCount = query ? 0 : reply.rowCount;
    if (reply.warning.code != 0) {
        setError(errhp, {reply.warning});
        return OCI_SUCCESS_WITH_INFO;
    }
    return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt* stmthp, OCIDefine** defnp, OCIError* errhp, ub4 position, void* value,
                     sb4 valueSize, ub2 dty, void* indicators, ub2* lengths, ub2* returnCodes,
                     ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* stmt = as<Stmt>(stmthp, OCI_HTYPE_STMT);
    if (!stmt)
        return OCI_INVALID_HANDLE;
    if (!stmt->executed || position == 0 || position > stmt->reply.columns.size())
        return failWith(errhp, 24334, "ORA-24334: no descriptor for this position");
    stmt->defines[position] = {value,   valueSize,  dty, static_cast<sb2*>(indicators),
                               lengths, returnCodes};
    stmt->encoded.clear();
    *defnp = reinterpret_cast<OCIDefine*>(allocate<Define_>(stmt->env, OCI_HTYPE_DEFINE));
    return OCI_SUCCESS;
}

sword OCIBindByName(OCIStmt* stmthp, OCIBind** bindp, OCIError* errhp, const OraText* placeholder,
                    sb4 placeholderLength, void* value, sb4 valueSize, ub2 dty, void* indicator,
                    ub2*, ub2*, ub4, ub4*, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* stmt = as<Stmt>(stmthp, OCI_HTYPE_STMT);
    if (!stmt || dty != SQLT_CHR)
        return OCI_INVALID_HANDLE;
    const std::string name(reinterpret_cast<const char*>(placeholder), placeholderLength);
    // The name must stand in the text as a whole placeholder: ":1" is not
    // the start of ":10".
    bool present = false;
    for (size_t at = stmt->text.find(name); at != std::string::npos && !present;
         at = stmt->text.find(name, at + 1)) {
        const size_t end = at + name.size();
        present =
            end == stmt->text.size() ||
            !(std::isalnum(static_cast<unsigned char>(stmt->text[end])) || stmt->text[end] == '_');
    }
    if (!present)
        return failWith(errhp, 1036, "ORA-01036: illegal variable name/number");
    const bool null = indicator && *static_cast<sb2*>(indicator) == -1;
    stmt->binds[name] =
        null ? "NULL"
             : toServer(stmt->env, std::string(static_cast<const char*>(value), valueSize));
    *bindp = reinterpret_cast<OCIBind*>(allocate<Bind_>(stmt->env, OCI_HTYPE_BIND));
    return OCI_SUCCESS;
}

sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 rows, ub2 orientation, sb4, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* stmt = as<Stmt>(stmthp, OCI_HTYPE_STMT);
    if (!stmt)
        return OCI_INVALID_HANDLE;
    SvcCtx* svc = stmt->svc;
    if (const sword status = roundTrip(lock, svc, errhp, "fetch:" + stmt->text);
        status != OCI_SUCCESS)
        return status;
    if (stmt->describedOnly)
        return failWith(errhp, 24338, "ORA-24338: statement handle not executed");
    if (!stmt->executed || orientation != OCI_FETCH_NEXT)
        return failWith(errhp, 1002, "ORA-01002: fetch out of sequence");
    if (stmt->defines.size() < stmt->reply.columns.size())
        return failWith(errhp, 24374,
                        "ORA-24374: define not done before fetch or execute and fetch");
    s.log.fetchRows.push_back(rows);
    ++stmt->fetchCalls;
    const Reply& reply = stmt->reply;
    if (reply.blockFetchCall == stmt->fetchCalls) {
        const Wake wake = waitIn(lock, svc, true, [] { return false; });
        return afterWait(wake == Wake::Ready ? Wake::Break : wake, svc, errhp,
                         "fetch:" + stmt->text);
    }
    if (stmt->encoded.empty()) {
        stmt->encoded.resize(reply.rows.size());
        for (size_t r = 0; r < reply.rows.size(); ++r)
            for (const auto& [position, define] : stmt->defines) {
                auto cell =
                    encode(reply.rows[r].at(position - 1), reply.columns.at(position - 1).type,
                           define.type, svc, stmt->env);
                if (!cell) {
                    stmt->encoded.clear();
                    return failWith(errhp, 932, "ORA-00932: inconsistent datatypes");
                }
                stmt->encoded[r].push_back(std::move(*cell));
            }
    }
    const std::int64_t total = totalRows(reply);
    std::int64_t available = total - stmt->cursor;
    bool failAfter = false;
    if (reply.failFetchAfter >= 0 && stmt->cursor + available > reply.failFetchAfter) {
        available = std::max<std::int64_t>(0, reply.failFetchAfter - stmt->cursor);
        failAfter = true;
    }
    bool dropAfter = false;
    if (reply.dropAfterRows >= 0 && stmt->cursor + available > reply.dropAfterRows) {
        available = std::max<std::int64_t>(0, reply.dropAfterRows - stmt->cursor);
        dropAfter = true;
    }
    const ub4 delivered = static_cast<ub4>(std::min<std::int64_t>(rows, available));
    bool truncated = false;
    for (ub4 i = 0; i < delivered; ++i) {
        const auto& row = stmt->encoded[static_cast<size_t>(
            (stmt->cursor + i) % static_cast<std::int64_t>(reply.rows.size()))];
        size_t column = 0;
        for (const auto& [position, define] : stmt->defines) {
            const EncodedCell& cell = row[column++];
            if (define.type == SQLT_BFILE) {
                // An array of locators the client allocated.
                auto* locator = static_cast<FileLocator**>(define.value)[i];
                if (!locator || locator->magic != Magic) {
                    s.log.misuse.push_back("BFILE define without a locator");
                    return OCI_INVALID_HANDLE;
                }
                locator->filled = cell.indicator == 0;
                define.indicators[i] = cell.indicator;
                define.lengths[i] = 0;
                define.codes[i] = 0;
                continue;
            }
            char* target = static_cast<char*>(define.value) + i * static_cast<size_t>(define.size);
            if (cell.indicator == -1) {
                define.indicators[i] = -1;
                define.lengths[i] = 0;
                define.codes[i] = 1405;
                continue;
            }
            const size_t length = cell.bytes.size();
            const size_t copied = std::min<size_t>(length, static_cast<size_t>(define.size));
            std::memcpy(target, cell.bytes.data(), copied);
            define.lengths[i] = static_cast<ub2>(copied);
            if (copied < length) {
                truncated = true;
                define.indicators[i] = length > 32767 ? -2 : static_cast<sb2>(length);
                define.codes[i] = 1406;
            } else {
                define.indicators[i] = 0;
                define.codes[i] = 0;
            }
        }
    }
    stmt->cursor += delivered;
    stmt->rowsFetched = delivered;
    stmt->rowCount = static_cast<std::uint64_t>(stmt->cursor);
    if (dropAfter && delivered < rows) {
        drop(svc);
        return failWith(errhp, 3113, EndOfFileText);
    }
    if (failAfter && delivered < rows)
        return failWith(errhp, 1722, "ORA-01722: invalid number");
    if (delivered < rows)
        return OCI_NO_DATA;
    if (truncated) {
        setError(errhp, {{24345, "ORA-24345: A Truncation or null fetch error occurred"}});
        return OCI_SUCCESS_WITH_INFO;
    }
    return OCI_SUCCESS;
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* svc = as<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc)
        return OCI_INVALID_HANDLE;
    if (const sword status = roundTrip(lock, svc, errhp, "commit"); status != OCI_SUCCESS)
        return status;
    s.log.events.push_back("commit");
    endTransaction(svc);
    return OCI_SUCCESS;
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* svc = as<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc)
        return OCI_INVALID_HANDLE;
    if (const sword status = roundTrip(lock, svc, errhp, "rollback"); status != OCI_SUCCESS)
        return status;
    s.log.events.push_back("rollback");
    endTransaction(svc);
    return OCI_SUCCESS;
}

sword OCIPing(OCISvcCtx* svchp, OCIError* errhp, ub4) {
    State& s = state();
    Lock lock(s.mutex);
    auto* svc = as<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc)
        return OCI_INVALID_HANDLE;
    if (const sword status = roundTrip(lock, svc, errhp, "ping"); status != OCI_SUCCESS)
        return status;
    s.log.events.push_back("ping");
    return OCI_SUCCESS;
}

sword OCIBreak(void* handle, OCIError* errhp) {
    State& s = state();
    Lock lock(s.mutex);
    auto* svc = as<SvcCtx>(handle, OCI_HTYPE_SVCCTX);
    if (!svc || !as<Error>(errhp, OCI_HTYPE_ERROR))
        return OCI_INVALID_HANDLE;
    ++s.log.breaks;
    if (s.networkCut || !svc->server || svc->server->dead)
        return OCI_SUCCESS; // the break is lost on the way
    if (svc->inCall)
        svc->breakDelivered = true;
    else
        svc->pendingBreak = true; // the server takes it with the next call
    s.changed.notify_all();
    return OCI_SUCCESS;
}

sword OCIReset(void* handle, OCIError* errhp) {
    State& s = state();
    Lock lock(s.mutex);
    if (!as<SvcCtx>(handle, OCI_HTYPE_SVCCTX) || !as<Error>(errhp, OCI_HTYPE_ERROR))
        return OCI_INVALID_HANDLE;
    ++s.log.resets;
    // The environments the double makes are all in blocking mode.
    s.log.misuse.push_back("OCIReset in blocking mode");
    return failWith(errhp, 3123, "ORA-03123: OCIReset outside non-blocking mode");
}

} // extern "C"
// The exported calls have exactly the signatures the engine looks them up by.
static_assert(std::is_same_v<decltype(&OCIEnvNlsCreate), OCIEnvNlsCreateFn>);
static_assert(std::is_same_v<decltype(&OCINlsCharSetNameToId), OCINlsCharSetNameToIdFn>);
static_assert(std::is_same_v<decltype(&OCIHandleAlloc), OCIHandleAllocFn>);
static_assert(std::is_same_v<decltype(&OCIHandleFree), OCIHandleFreeFn>);
static_assert(std::is_same_v<decltype(&OCIDescriptorAlloc), OCIDescriptorAllocFn>);
static_assert(std::is_same_v<decltype(&OCIDescriptorFree), OCIDescriptorFreeFn>);
static_assert(std::is_same_v<decltype(&OCIErrorGet), OCIErrorGetFn>);
static_assert(std::is_same_v<decltype(&OCIAttrSet), OCIAttrSetFn>);
static_assert(std::is_same_v<decltype(&OCIAttrGet), OCIAttrGetFn>);
static_assert(std::is_same_v<decltype(&OCIParamGet), OCIParamGetFn>);
static_assert(std::is_same_v<decltype(&OCIServerAttach), OCIServerAttachFn>);
static_assert(std::is_same_v<decltype(&OCIServerDetach), OCIServerDetachFn>);
static_assert(std::is_same_v<decltype(&OCISessionBegin), OCISessionBeginFn>);
static_assert(std::is_same_v<decltype(&OCISessionEnd), OCISessionEndFn>);
static_assert(std::is_same_v<decltype(&OCIStmtPrepare2), OCIStmtPrepare2Fn>);
static_assert(std::is_same_v<decltype(&OCIStmtRelease), OCIStmtReleaseFn>);
static_assert(std::is_same_v<decltype(&OCIStmtExecute), OCIStmtExecuteFn>);
static_assert(std::is_same_v<decltype(&OCIStmtFetch2), OCIStmtFetch2Fn>);
static_assert(std::is_same_v<decltype(&OCIDefineByPos), OCIDefineByPosFn>);
static_assert(std::is_same_v<decltype(&OCIBindByName), OCIBindByNameFn>);
static_assert(std::is_same_v<decltype(&OCITransCommit), OCITransCommitFn>);
static_assert(std::is_same_v<decltype(&OCITransRollback), OCITransRollbackFn>);
static_assert(std::is_same_v<decltype(&OCIBreak), OCIBreakFn>);
static_assert(std::is_same_v<decltype(&OCIReset), OCIResetFn>);
static_assert(std::is_same_v<decltype(&OCIPing), OCIPingFn>);
