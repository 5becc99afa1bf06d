#pragma once
// The part of the Oracle Call Interface this engine uses: scalar types,
// opaque handle types, constants and the signatures of the functions, written
// from the public OCI documentation (every value checked against it). The
// client library is loaded at run time; nothing here links to it.
//
// The in-tree test double of the client library includes this file too, so
// both sides agree on every signature.
// Thread: declarations only.
#include <cstddef>
#include <cstdint>

namespace tarnwick::oracle::oci {

using sword = int;
using sb1 = std::int8_t;
using ub1 = std::uint8_t;
using sb2 = std::int16_t;
using ub2 = std::uint16_t;
using sb4 = std::int32_t;
using ub4 = std::uint32_t;
using OraText = unsigned char;

} // namespace tarnwick::oracle::oci

// Opaque handles: only pointers to them ever cross the interface.
extern "C" {
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIServer;
struct OCISession;
struct OCIStmt;
struct OCIDefine;
struct OCIBind;
struct OCIParam;
struct OCISnapshot;
struct OCILobLocator;
}

namespace tarnwick::oracle::oci {

// Return codes.
constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;
constexpr sword OCI_NEED_DATA = 99;
constexpr sword OCI_STILL_EXECUTING = -3123;

// Modes.
constexpr ub4 OCI_DEFAULT = 0x00;
constexpr ub4 OCI_THREADED = 0x01;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub2 OCI_FETCH_NEXT = 0x02;
constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub4 OCI_CRED_EXT = 2;

// Handle and descriptor types.
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_FILE = 56; // BFILE locator

// Attributes (the same number names different attributes on different
// handle types: 6 and 7 on a service context are server and session, on a
// column parameter scale and nullability).
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;            // column parameter, ub2
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;            // column parameter, ub2
constexpr ub4 OCI_ATTR_NAME = 4;                 // column parameter, OraText* + ub4 length
constexpr ub4 OCI_ATTR_PRECISION = 5;            // column parameter, sb2 (select list)
constexpr ub4 OCI_ATTR_SCALE = 6;                // column parameter, sb1
constexpr ub4 OCI_ATTR_TYPE_NAME = 8;            // column parameter, OraText* + ub4 length
constexpr ub4 OCI_ATTR_SERVER = 6;               // service context
constexpr ub4 OCI_ATTR_SESSION = 7;              // service context
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;            // statement, ub4
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;       // statement, ub4
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;         // statement, ub4
constexpr ub4 OCI_ATTR_USERNAME = 22;            // session
constexpr ub4 OCI_ATTR_PASSWORD = 23;            // session
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;           // statement, ub2
constexpr ub4 OCI_ATTR_ENV_CHARSET_ID = 31;      // environment, ub2
constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129; // statement, ub2
constexpr ub4 OCI_ATTR_SERVER_STATUS = 143;      // server, ub4
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;       // statement, ub4
constexpr ub4 OCI_ATTR_UB8_ROW_COUNT = 457;      // statement, 8 bytes (client 12.1 and later)
constexpr ub4 OCI_ATTR_CALL_TIMEOUT = 531;       // service context, ub4 ms (client 18c and later)

// OCI_ATTR_SERVER_STATUS values.
constexpr ub4 OCI_SERVER_NOT_CONNECTED = 0x0;
constexpr ub4 OCI_SERVER_NORMAL = 0x1;

// Statement types (OCI_ATTR_STMT_TYPE), known from the text at prepare.
constexpr ub2 OCI_STMT_UNKNOWN = 0;
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 OCI_STMT_UPDATE = 2;
constexpr ub2 OCI_STMT_DELETE = 3;
constexpr ub2 OCI_STMT_INSERT = 4;
constexpr ub2 OCI_STMT_CREATE = 5;
constexpr ub2 OCI_STMT_DROP = 6;
constexpr ub2 OCI_STMT_ALTER = 7;
constexpr ub2 OCI_STMT_BEGIN = 8;
constexpr ub2 OCI_STMT_DECLARE = 9;
constexpr ub2 OCI_STMT_CALL = 10;
constexpr ub2 OCI_STMT_EXPLAIN = 15;
constexpr ub2 OCI_STMT_MERGE = 16;
constexpr ub2 OCI_STMT_ROLLBACK = 17;
constexpr ub2 OCI_STMT_COMMIT = 21;

// External and internal data types.
constexpr ub2 SQLT_CHR = 1;  // VARCHAR2; as define: characters, no terminator
constexpr ub2 SQLT_NUM = 2;  // NUMBER
constexpr ub2 SQLT_LNG = 8;  // LONG
constexpr ub2 SQLT_VNU = 6;  // NUMBER with a leading length byte (22 bytes)
constexpr ub2 SQLT_RID = 11; // ROWID
constexpr ub2 SQLT_DAT = 12; // DATE, 7 bytes
constexpr ub2 SQLT_BFLOAT = 21;
constexpr ub2 SQLT_BDOUBLE = 22;
constexpr ub2 SQLT_BIN = 23; // RAW
constexpr ub2 SQLT_LBI = 24; // LONG RAW
constexpr ub2 SQLT_AFC = 96; // CHAR
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_RDD = 104; // ROWID descriptor
constexpr ub2 SQLT_NTY = 108; // object, collection, XMLType
constexpr ub2 SQLT_REF = 110;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILE = 114;
constexpr ub2 SQLT_DATE = 184;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_INTERVAL_YM = 189;
constexpr ub2 SQLT_INTERVAL_DS = 190;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

// Character set id of AL32UTF8.
constexpr ub2 AL32UTF8_ID = 873;

// Server error numbers the engine reacts to.
constexpr sb4 ORA_USER_CANCEL = 1013;        // a call ended by OCIBreak
constexpr sb4 ORA_FETCH_TRUNCATED = 24345;   // a column value cut in an array fetch
constexpr sb4 ORA_COMPILATION_ERROR = 24344; // success with compilation error

// Signatures, in the order of the library table (OciLibrary).
using OCIEnvNlsCreateFn = sword (*)(OCIEnv** envp, ub4 mode, void* ctxp,
                                    void* (*malocfp)(void*, std::size_t),
                                    void* (*ralocfp)(void*, void*, std::size_t),
                                    void (*mfreefp)(void*, void*), std::size_t xtramemSize,
                                    void** usrmemp, ub2 charset, ub2 ncharset);
using OCINlsCharSetNameToIdFn = ub2 (*)(void* envhp, const OraText* name);
using OCIHandleAllocFn = sword (*)(const void* parent, void** handle, ub4 type,
                                   std::size_t xtramemSize, void** usrmemp);
using OCIHandleFreeFn = sword (*)(void* handle, ub4 type);
using OCIDescriptorAllocFn = sword (*)(const void* parent, void** descriptor, ub4 type,
                                       std::size_t xtramemSize, void** usrmemp);
using OCIDescriptorFreeFn = sword (*)(void* descriptor, ub4 type);
using OCIErrorGetFn = sword (*)(void* handle, ub4 recordNo, OraText* sqlstate, sb4* errcode,
                                OraText* buffer, ub4 bufferSize, ub4 type);
using OCIAttrSetFn = sword (*)(void* target, ub4 targetType, void* attribute, ub4 size,
                               ub4 attributeType, OCIError* errhp);
using OCIAttrGetFn = sword (*)(const void* target, ub4 targetType, void* attribute, ub4* size,
                               ub4 attributeType, OCIError* errhp);
using OCIParamGetFn = sword (*)(const void* handle, ub4 handleType, OCIError* errhp, void** param,
                                ub4 position);
using OCIServerAttachFn = sword (*)(OCIServer* srvhp, OCIError* errhp, const OraText* dblink,
                                    sb4 dblinkLength, ub4 mode);
using OCIServerDetachFn = sword (*)(OCIServer* srvhp, OCIError* errhp, ub4 mode);
using OCISessionBeginFn = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp,
                                    ub4 credentials, ub4 mode);
using OCISessionEndFn = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);
using OCIStmtPrepare2Fn = sword (*)(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp,
                                    const OraText* text, ub4 textLength, const OraText* key,
                                    ub4 keyLength, ub4 language, ub4 mode);
using OCIStmtReleaseFn = sword (*)(OCIStmt* stmthp, OCIError* errhp, const OraText* key,
                                   ub4 keyLength, ub4 mode);
using OCIStmtExecuteFn = sword (*)(OCISvcCtx* svchp, OCIStmt* stmthp, OCIError* errhp, ub4 iters,
                                   ub4 rowOffset, const OCISnapshot* snapIn, OCISnapshot* snapOut,
                                   ub4 mode);
using OCIStmtFetch2Fn = sword (*)(OCIStmt* stmthp, OCIError* errhp, ub4 rows, ub2 orientation,
                                  sb4 fetchOffset, ub4 mode);
using OCIDefineByPosFn = sword (*)(OCIStmt* stmthp, OCIDefine** defnp, OCIError* errhp,
                                   ub4 position, void* value, sb4 valueSize, ub2 dty,
                                   void* indicators, ub2* lengths, ub2* returnCodes, ub4 mode);
using OCIBindByNameFn = sword (*)(OCIStmt* stmthp, OCIBind** bindp, OCIError* errhp,
                                  const OraText* placeholder, sb4 placeholderLength, void* value,
                                  sb4 valueSize, ub2 dty, void* indicator, ub2* length,
                                  ub2* returnCode, ub4 maxArrayLength, ub4* currentElements,
                                  ub4 mode);
using OCITransCommitFn = sword (*)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
using OCITransRollbackFn = sword (*)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
using OCIBreakFn = sword (*)(void* handle, OCIError* errhp);
using OCIResetFn = sword (*)(void* handle, OCIError* errhp);
using OCIPingFn = sword (*)(OCISvcCtx* svchp, OCIError* errhp, ub4 mode);

} // namespace tarnwick::oracle::oci
