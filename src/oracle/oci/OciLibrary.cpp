#include "OciLibrary.h"

#include "Cp932.h"
#include "Cp932Utf8.h"
#include "DatabaseError.h"
#include "Environment.h"
#include "OracleClient.h"
#include "SharedLibrary.h"

namespace tarnwick::oracle::oci {

namespace {

template <typename Fn> bool bind(void* handle, const char* name, Fn& slot, std::string& missing) {
    slot = reinterpret_cast<Fn>(platform::librarySymbol(handle, name));
    if (!slot)
        missing = name;
    return slot != nullptr;
}

// Fills the table; the name of the first missing function, or empty.
std::string bindAll(void* h, OciLibrary& l) {
    std::string m;
    bind(h, "OCIEnvNlsCreate", l.EnvNlsCreate, m) &&
        bind(h, "OCINlsCharSetNameToId", l.NlsCharSetNameToId, m) &&
        bind(h, "OCIHandleAlloc", l.HandleAlloc, m) && bind(h, "OCIHandleFree", l.HandleFree, m) &&
        bind(h, "OCIDescriptorAlloc", l.DescriptorAlloc, m) &&
        bind(h, "OCIDescriptorFree", l.DescriptorFree, m) &&
        bind(h, "OCIErrorGet", l.ErrorGet, m) && bind(h, "OCIAttrSet", l.AttrSet, m) &&
        bind(h, "OCIAttrGet", l.AttrGet, m) && bind(h, "OCIParamGet", l.ParamGet, m) &&
        bind(h, "OCIServerAttach", l.ServerAttach, m) &&
        bind(h, "OCIServerDetach", l.ServerDetach, m) &&
        bind(h, "OCISessionBegin", l.SessionBegin, m) &&
        bind(h, "OCISessionEnd", l.SessionEnd, m) &&
        bind(h, "OCIStmtPrepare2", l.StmtPrepare2, m) &&
        bind(h, "OCIStmtRelease", l.StmtRelease, m) &&
        bind(h, "OCIStmtExecute", l.StmtExecute, m) && bind(h, "OCIStmtFetch2", l.StmtFetch2, m) &&
        bind(h, "OCIDefineByPos", l.DefineByPos, m) && bind(h, "OCIBindByName", l.BindByName, m) &&
        bind(h, "OCITransCommit", l.TransCommit, m) &&
        bind(h, "OCITransRollback", l.TransRollback, m) && bind(h, "OCIBreak", l.Break, m) &&
        bind(h, "OCIPing", l.Ping, m);
    return m;
}

} // namespace

std::vector<std::string> candidateNames(const char* libraryVariable, const char* oracleHome) {
    if (libraryVariable && *libraryVariable)
        return {libraryVariable};
    return platform::oracleClientNames(oracleHome ? oracleHome : "");
}

std::shared_ptr<const OciLibrary> load(const std::vector<std::string>& candidates) {
    // The names and the loader's words are the system's text (UTF-8 on
    // Windows and on a Linux desktop); the message is CP932.
    std::string reasons;
    for (const std::string& name : candidates) {
        std::string reason;
        void* handle = platform::loadLibrary(name, reason);
        if (!handle) {
            reasons += "\n  " + cp932::toCp932(name + ": " + reason);
            continue;
        }
        auto library = std::make_shared<OciLibrary>();
        library->path = name;
        const std::string missing = bindAll(handle, *library);
        if (missing.empty())
            return library;
        reasons += "\n  " + cp932::toCp932(name) + ": " + missing + cp932::encode(u" がありません");
        platform::unloadLibrary(handle);
    }
    throw DatabaseError(cp932::encode(platform::oracleClientAdvice()) +
                        cp932::encode(u"\n試したライブラリ:") + reasons);
}

std::shared_ptr<const OciLibrary> loadFromEnvironment() {
    const auto library = platform::environmentVariable(LibraryVariable);
    const auto home = platform::environmentVariable("ORACLE_HOME");
    return load(
        candidateNames(library ? library->c_str() : nullptr, home ? home->c_str() : nullptr));
}

} // namespace tarnwick::oracle::oci
