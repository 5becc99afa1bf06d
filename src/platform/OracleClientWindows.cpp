/*
 * Lists the client library names to try on Windows: the bare oci.dll for the system's search, then
 * the one under ORACLE_HOME's bin folder.
 */
#include "OracleClient.h"

namespace tarnwick::platform {

std::vector<std::string> oracleClientNames(const std::string& oracleHome) {
    std::vector<std::string> names{"oci.dll"};
    if (!oracleHome.empty()) {
        const char last = oracleHome.back();
        // A separator is added only when none ends the value: "C:\oc" and "C:\oc\" both give
        // "C:\oc\bin\oci.dll".
        names.push_back(oracleHome + (last == '\\' || last == '/' ? "" : "\\") + "bin\\oci.dll");
    }
    return names;
}

std::u16string_view oracleClientAdvice() {
    return u"Oracleクライアントライブラリ (oci.dll) を読み込めません。64 ビット版の Oracle "
           u"Instant Client (Basic または Basic Light) をインストールし、そのフォルダーを "
           u"環境変数 PATH に加えるか、ORACLE_HOME を設定してください (最近の Basic Light は "
           u"JA16SJISTILDE を含みます。含まないクライアントでは AL32UTF8 で接続します。"
           u"Instant Client には Microsoft Visual C++ 再頒布可能パッケージが要ります)。";
}

} // namespace tarnwick::platform
