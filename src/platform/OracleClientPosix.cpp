/*
 * Lists the shared-library names to try for the Oracle client on Linux, and gives the advice shown
 * when none loads. The bare names come first so the loader's own search runs before any
 * ORACLE_HOME path.
 */
#include "OracleClient.h"

#include <iterator>

namespace tarnwick::platform {

namespace {

// The unversioned name comes first, then versions from newest to oldest, so the newest installed
// client is loaded.
constexpr const char* Names[] = {
    "libclntsh.so",      "libclntsh.so.23.1", "libclntsh.so.21.1", "libclntsh.so.19.1",
    "libclntsh.so.18.1", "libclntsh.so.12.1", "libclntsh.so.11.1",
};

} // namespace

std::vector<std::string> oracleClientNames(const std::string& oracleHome) {
    std::vector<std::string> names(std::begin(Names), std::end(Names));
    if (!oracleHome.empty()) {
        // Each name is repeated under ORACLE_HOME's lib folder; with "/opt/oc" the first becomes
        // "/opt/oc/lib/libclntsh.so".
        std::string lib = oracleHome + "/lib/";
        for (const char* name : Names)
            names.push_back(lib + name);
    }
    return names;
}

std::u16string_view oracleClientAdvice() {
    return u"Oracleクライアントライブラリ (libclntsh) を読み込めません。Oracle "
           u"Instant Client (Basic または Basic Light) と libaio をインストールし、"
           u"そのディレクトリをローダーに登録するか (ldconfig、LD_LIBRARY_PATH)、"
           u"ORACLE_HOME を設定してください (最近の Basic Light は JA16SJISTILDE を"
           u"含みます。含まないクライアントでは AL32UTF8 で接続します。libaio は "
           u"Debian 12 では libaio1 です)。";
}

} // namespace tarnwick::platform
