#include "OciLibrary.h"

#include "Cp932.h"
#include "DatabaseError.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace tarnwick::oracle::oci {

namespace {

constexpr const char* Names[] = {
    "libclntsh.so",      "libclntsh.so.23.1", "libclntsh.so.21.1", "libclntsh.so.19.1",
    "libclntsh.so.18.1", "libclntsh.so.12.1", "libclntsh.so.11.1",
};

template <typename Fn> bool bind(void* handle, const char* name, Fn& slot, std::string& missing) {
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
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

// Why a path must not reach the loader, or empty: the loader opens what it
// is given and waits on a FIFO for a writer that never comes.
std::string notARegularFile(const std::string& name) {
    struct stat st {};
    if (name.find('/') == std::string::npos || stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    const char* kind = S_ISFIFO(st.st_mode)   ? "FIFO"
                       : S_ISDIR(st.st_mode)  ? "ディレクトリ"
                       : S_ISSOCK(st.st_mode) ? "ソケット"
                       : S_ISCHR(st.st_mode)  ? "キャラクタデバイス"
                       : S_ISBLK(st.st_mode)  ? "ブロックデバイス"
                                              : "特殊ファイル";
    return std::string("通常のファイルではないため読み込みません (") + kind + ")";
}

} // namespace

std::vector<std::string> candidateNames(const char* libraryVariable, const char* oracleHome) {
    if (libraryVariable && *libraryVariable)
        return {libraryVariable};
    std::vector<std::string> names(std::begin(Names), std::end(Names));
    if (oracleHome && *oracleHome) {
        std::string lib = std::string(oracleHome) + "/lib/";
        for (const char* name : Names)
            names.push_back(lib + name);
    }
    return names;
}

std::shared_ptr<const OciLibrary> load(const std::vector<std::string>& candidates) {
    std::string reasons;
    for (const std::string& name : candidates) {
        if (std::string refused = notARegularFile(name); !refused.empty()) {
            reasons += "\n  " + name + ": " + refused;
            continue;
        }
        void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            const char* reason = dlerror();
            reasons += "\n  " + name + ": " + (reason ? reason : "dlopen");
            continue;
        }
        auto library = std::make_shared<OciLibrary>();
        library->path = name;
        const std::string missing = bindAll(handle, *library);
        if (missing.empty())
            return library;
        reasons += "\n  " + name + ": " + missing + cp932::encode(u" がありません");
        dlclose(handle);
    }
    throw DatabaseError(
        cp932::encode(u"Oracleクライアントライブラリ (libclntsh) を読み込めません。Oracle "
                      u"Instant Client (Basic または Basic Light) と libaio をインストールし、"
                      u"そのディレクトリをローダーに登録するか (ldconfig、LD_LIBRARY_PATH)、"
                      u"ORACLE_HOME を設定してください (最近の Basic Light は JA16SJISTILDE を"
                      u"含みます。含まないクライアントでは AL32UTF8 で接続します。libaio は "
                      u"Debian 12 では libaio1 です)。\n試したライブラリ:") +
        reasons);
}

std::shared_ptr<const OciLibrary> loadFromEnvironment() {
    return load(candidateNames(std::getenv(LibraryVariable), std::getenv("ORACLE_HOME")));
}

} // namespace tarnwick::oracle::oci
