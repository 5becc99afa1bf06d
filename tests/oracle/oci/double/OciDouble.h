#pragma once
// A test double of the Oracle client library: a shared library that exports
// the OCI functions the engine calls and answers them as the OCI
// documentation describes, from a script the test writes here.
//
// The engine loads it through its ordinary dlopen path (TARNWICK_OCI_LIBRARY
// names it); the test links it too and scripts it through these functions,
// which act on the same loaded copy.
//
// Cell values are written as the server holds them: NUMBER as decimal text
// ("-12.5", "1E+45"), DATE as "YYYY-MM-DD HH:MM:SS", TIMESTAMP as
// "YYYY-MM-DD HH:MM:SS.FFFFFF" (with " +09:00" for a time zone),
// BINARY_FLOAT and BINARY_DOUBLE as decimal text, intervals and ROWIDs as
// their text, RAW columns as their bytes, character columns as the server's
// UTF-8 text. The server's text (statements as scripted, column names, cell
// text, error texts, bound values) is UTF-8: the double converts it to and
// from the environment's client character set (JA16SJIS[TILDE] as CP932,
// JA16EUC[TILDE] as EUC-JP, US7ASCII, WE8ISO8859P1, AL32UTF8 as is), and
// what the client's set cannot hold arrives as '?', as from a real client.
// A scripted parse offset counts bytes of the server's text; the client gets
// it in bytes of the text it sent. The double converts them to what each define asks for, as
// the server does, and refuses a conversion the server refuses (ORA-00932):
// a BFILE, object, REF, collection or XMLType column defined as anything
// but its own kind, an interval defined as a date. A TIMESTAMP defined as
// text follows the session's NLS_TIMESTAMP[_TZ]_FORMAT (ALTER SESSION).
//
// Where a real server is unkind, so is the double: a break that arrives
// while no call of that session runs cancels the session's next call
// (ORA-01013); OCIReset in blocking mode is recorded as misuse; rows locked
// by one session block another session's statement on them until commit,
// rollback or a rollback to a savepoint taken before the lock; a dropped
// connection answers every later call with ORA-03114; a cut network makes
// every round trip hang, deaf to breaks, until the call timeout
// (OCI_ATTR_CALL_TIMEOUT) ends it with ORA-03156.
// Thread: every function may be called from any thread.
#include "OciApi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ocidouble {

using namespace tarnwick::oracle::oci;

struct Column {
    std::string name;
    ub2 type = SQLT_CHR;
    ub2 size = 0;
    sb2 precision = 0;
    sb1 scale = 0;
    std::string typeName = {}; // objects, REFs, collections: the type's name
};

using Cell = std::optional<std::string>; // nullopt: NULL
using Row = std::vector<Cell>;

struct ErrorRecord {
    sb4 code = 0;
    std::string text; // may hold several lines
};

struct Reply {
    // A query: its columns and rows. With rowTotal set the rows repeat
    // (row i is rows[i % rows.size()]) up to rowTotal rows.
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::int64_t rowTotal = -1;
    // A statement: the rows it changed (OCI_ATTR_ROW_COUNT gives the low
    // 32 bits, OCI_ATTR_UB8_ROW_COUNT all of them).
    std::uint64_t rowCount = 0;
    // A success with this warning (OCI_SUCCESS_WITH_INFO), e.g. ORA-24344.
    ErrorRecord warning;
    // Resources (say "EMP:7") the execution locks, as DML or FOR UPDATE do.
    std::vector<std::string> locks;
    // The connection drops (ORA-03113) at the execution, or at the fetch
    // that would deliver more than this many rows (-1: never).
    bool dropAtExecute = false;
    std::int64_t dropAfterRows = -1;
    // A failure of the execution: its error records and parse offset.
    std::vector<ErrorRecord> errors;
    ub2 parseOffset = 0;
    // A fetch that fails after this many rows were delivered (-1: none).
    std::int64_t failFetchAfter = -1;
    // The execution, or the fetch call with this 1-based number, waits until
    // OCIBreak and then fails with ORA-01013 (or until the call timeout).
    bool blockExecute = false;
    int blockFetchCall = 0;
    // Overrides the statement type the double reads from the first word.
    int statementType = -1;
};

struct Log {
    std::string connectString;
    ub4 credentials = 0;
    std::string user;
    std::string password;
    ub2 charset = 0; // of the last environment created with one
    ub4 envMode = 0;
    // "execute:TEXT", "describe:TEXT", "commit", "rollback", "end", "detach",
    // "ping", "cancelled:WHAT" (a call ended by a break).
    std::vector<std::string> events;
    std::vector<std::vector<std::string>> binds; // per execute: ":1=value" or ":1=NULL"
    std::vector<ub4> fetchRows;                  // rows asked per fetch call
    ub4 prefetchRows = 0;
    int breaks = 0;
    int resets = 0;
    std::vector<std::string> misuse; // calls a real client would refuse or misread
    std::vector<std::string> locked; // resources locked now, by any session
    std::vector<ub4> callTimeouts;   // every OCI_ATTR_CALL_TIMEOUT set
    long liveHandles = 0;            // allocated and not yet freed (descriptors included)
};

// The id the double gives JA16SJISTILDE, and the client's default
// character set (US7ASCII) an environment made without one has.
constexpr ub2 Ja16SjisTildeId = 838;
constexpr ub2 UsAsciiId = 1;
// The ids of the other sets the double knows.
constexpr ub2 Ja16SjisId = 832;
constexpr ub2 Ja16EucId = 830;
constexpr ub2 Ja16EucTildeId = 837;
constexpr ub2 We8Iso8859P1Id = 31;

void reset();
// The reply to the statement with exactly this text (as the client sends it).
void script(const std::string& statement, Reply reply);
// The logon fails with this error (code 0: succeeds).
void failLogon(ErrorRecord error);
// How the client library takes the Japanese sets (JA16SJIS[TILDE],
// JA16EUC[TILDE]): Full; NameUnknown (the id lookup gives 0);
// RefusedAtCreate (OCIEnvNlsCreate fails for them); RefusedAtAttach (the
// attach fails with ORA-12737).
enum class JapaneseCharset { Full, NameUnknown, RefusedAtCreate, RefusedAtAttach };
void japaneseCharset(JapaneseCharset support);
// offerJapaneseCharset(false) is japaneseCharset(NameUnknown).
void offerJapaneseCharset(bool offered);
// OCIEnvNlsCreate succeeds with OCI_SUCCESS_WITH_INFO.
void envCreateWithInfo(bool withInfo);
// Rows of USER_ERRORS (the double answers any query on it, filtered by the
// bound name :1 and type :2).
struct UserError {
    int line = 0;
    int position = 0;
    std::string text;
};
void userErrors(const std::string& name, const std::string& type, std::vector<UserError> rows);
// Every connection drops now: later calls fail with ORA-03114.
void dropConnections();
// The network is cut: every round trip hangs until its call timeout, and
// breaks do not get through. restoreNetwork() ends the hung calls with
// ORA-03113 (their connections are gone).
void cutNetwork();
void restoreNetwork();
Log log();
// Waits until a call is blocked in the double (blockExecute or
// blockFetchCall); false after the timeout.
bool waitUntilBlocked(int milliseconds);

// The statement type the double gives a text (OCI_STMT_*).
ub2 statementTypeOf(const std::string& text);
// NUMBER in SQLT_VNU form (length byte first) of a decimal text.
std::string encodeNumber(const std::string& text);

} // namespace ocidouble
