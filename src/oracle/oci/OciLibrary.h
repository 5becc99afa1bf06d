#pragma once
// The Oracle client library loaded at run time (SharedLibrary.h), and the
// table of the functions the engine calls in it.
//
// candidateNames() lists what load() tries, in order: the file named by the
// environment variable TARNWICK_OCI_LIBRARY when set (the tests point it at
// the in-tree test double), else the system's names for the client
// (OracleClient.h: libclntsh.so and its versioned names, then under
// $ORACLE_HOME/lib, on Linux; oci.dll, then %ORACLE_HOME%\bin\oci.dll, on
// Windows). load() takes the first that opens and has every function (a
// path naming anything but a regular file, such as a FIFO, is passed over
// unopened); when none does it throws DatabaseError with what to install,
// the names tried and the loader's reason for each.
//
// The library is never unloaded: the Oracle client starts threads and exit
// handlers that must outlive any connection.
// Thread: load() from any thread; a loaded table is read-only.
#include "OciApi.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::oracle::oci {

// The variable that names the client library to load instead of the search.
inline constexpr const char* LibraryVariable = "TARNWICK_OCI_LIBRARY";

struct OciLibrary {
    std::string path; // the name it was opened by
    OCIEnvNlsCreateFn EnvNlsCreate = nullptr;
    OCINlsCharSetNameToIdFn NlsCharSetNameToId = nullptr;
    OCIHandleAllocFn HandleAlloc = nullptr;
    OCIHandleFreeFn HandleFree = nullptr;
    OCIDescriptorAllocFn DescriptorAlloc = nullptr;
    OCIDescriptorFreeFn DescriptorFree = nullptr;
    OCIErrorGetFn ErrorGet = nullptr;
    OCIAttrSetFn AttrSet = nullptr;
    OCIAttrGetFn AttrGet = nullptr;
    OCIParamGetFn ParamGet = nullptr;
    OCIServerAttachFn ServerAttach = nullptr;
    OCIServerDetachFn ServerDetach = nullptr;
    OCISessionBeginFn SessionBegin = nullptr;
    OCISessionEndFn SessionEnd = nullptr;
    OCIStmtPrepare2Fn StmtPrepare2 = nullptr;
    OCIStmtReleaseFn StmtRelease = nullptr;
    OCIStmtExecuteFn StmtExecute = nullptr;
    OCIStmtFetch2Fn StmtFetch2 = nullptr;
    OCIDefineByPosFn DefineByPos = nullptr;
    OCIBindByNameFn BindByName = nullptr;
    OCITransCommitFn TransCommit = nullptr;
    OCITransRollbackFn TransRollback = nullptr;
    OCIBreakFn Break = nullptr;
    OCIPingFn Ping = nullptr;
};

// What load() tries, given the values of TARNWICK_OCI_LIBRARY and
// ORACLE_HOME (null or empty when unset).
std::vector<std::string> candidateNames(const char* libraryVariable, const char* oracleHome);

// The first candidate that loads with every function.
std::shared_ptr<const OciLibrary> load(const std::vector<std::string>& candidates);

// load(candidateNames()) with the values of the two variables.
std::shared_ptr<const OciLibrary> loadFromEnvironment();

} // namespace tarnwick::oracle::oci
