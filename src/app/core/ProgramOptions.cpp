#include "ProgramOptions.h"

#ifndef TARNWICK_VERSION
#error "TARNWICK_VERSION is set by the build"
#endif

namespace tarnwick::program {

Request programRequest(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1)
        return Request::Run;
    if (arguments[0] == "--help" || arguments[0] == "-h")
        return Request::Help;
    if (arguments[0] == "--version")
        return Request::Version;
    return Request::Run;
}

std::string_view helpText() {
    return "使い方: tarnwick [ファイル]\n"
           "       tarnwick --help | --version\n"
           "\n"
           "Oracle の SQL を書いてプログラムに埋め込むための SQL エディタです。\n"
           "\n"
           "ファイル   SQL*Plus の編集バッファ (パスに \"afiedt.buf\" を含むもの)。\n"
           "           起動時に読み込み、ウィンドウを閉じるときに \"/\" 行を付けて\n"
           "           書き戻します。SQL*Plus では DEFINE _EDITOR = tarnwick と\n"
           "           設定します。\n"
           "           名前が \".sql\" で終わるファイル (大文字小文字を問わず) は\n"
           "           そのまま開き、閉じるときに元の文字コードと改行で同じパスに\n"
           "           書き戻します (\"/\" 行は付けも外しもしません)。\n"
           "           その他のパスは無視されます。\n"
           "-h, --help このヘルプを表示して終了します。\n"
           "--version  バージョンを表示して終了します。\n"
           "\n"
           "設定はカレントディレクトリの \"Tarnwick.ini\" に保存されます。\n"
           "コード変換をコマンドラインで行うには tarnwick-convert を使います。\n";
}

std::string versionText() {
    return "tarnwick " + std::string(versionNumber()) + "\n";
}

std::string_view versionNumber() {
    return TARNWICK_VERSION;
}

} // namespace tarnwick::program
