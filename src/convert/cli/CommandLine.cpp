#include "CommandLine.h"

#include <algorithm>
#include <optional>

namespace tarnwick::convert::cli {
namespace {

std::optional<Command> commandNamed(std::string_view name) {
    if (name == "extract")
        return Command::Extract;
    if (name == "vb")
        return Command::VisualBasic;
    if (name == "cpp")
        return Command::Cpp;
    if (name == "ostrand")
        return Command::Ostrand;
    if (name == "format")
        return Command::Format;
    return std::nullopt;
}

ParsedCommandLine usage(std::string reason, std::string_view argument = {}) {
    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::Kind::Usage;
    parsed.reason = std::move(reason);
    parsed.argument = argument;
    return parsed;
}

bool asksForHelp(std::span<const char* const> args) {
    const auto optionsEnd = std::find(args.begin(), args.end(), std::string_view("--"));
    return std::any_of(args.begin(), optionsEnd,
                       [](std::string_view arg) { return arg == "--help" || arg == "-h"; });
}

} // namespace

ParsedCommandLine parseCommandLine(std::span<const char* const> args) {
    if (asksForHelp(args)) {
        ParsedCommandLine parsed;
        parsed.kind = ParsedCommandLine::Kind::Help;
        return parsed;
    }
    if (args.empty())
        return usage("コマンドが指定されていません");
    const std::optional<Command> command = commandNamed(args[0]);
    if (!command)
        return usage("「{}」というコマンドはありません", args[0]);

    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::Kind::Run;
    parsed.invocation.command = *command;
    bool haveFile = false;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg == "--var") {
            if (i + 1 == args.size())
                return usage("--var の後に変数名がありません");
            parsed.invocation.variableName = args[++i];
            continue;
        }
        if (!optionsEnded && arg.starts_with("--var=")) {
            parsed.invocation.variableName = arg.substr(6);
            continue;
        }
        if (!optionsEnded && (arg == "--encoding" || arg.starts_with("--encoding="))) {
            std::string_view value;
            if (arg == "--encoding") {
                if (i + 1 == args.size())
                    return usage(
                        "--encoding の後に auto、sjis、utf-8、euc-jp のいずれかを指定してください");
                value = args[++i];
            } else {
                value = arg.substr(11);
            }
            if (value != "auto" && value != "sjis" && value != "utf-8" && value != "euc-jp")
                return usage(
                    "--encoding に「{}」は指定できません（auto、sjis、utf-8、euc-jp のいずれか）",
                    value);
            parsed.invocation.encoding = std::string(value);
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
            return usage("「{}」というオプションはありません", arg);
        if (haveFile)
            return usage("入力ファイルは一つしか指定できません");
        haveFile = true;
        if (arg != "-" || optionsEnded)
            parsed.invocation.file = arg;
    }
    return parsed;
}

std::string_view usageLine() {
    return "使い方: tarnwick-convert extract|vb|cpp|ostrand|format [--var 変数名] "
           "[--encoding 文字コード] [ファイル]";
}

std::string_view helpText() {
    return "使い方: tarnwick-convert extract|vb|cpp|ostrand|format [--var 変数名] "
           "[--encoding 文字コード] [ファイル]\n"
           "\n"
           "プログラムコードと素のＳＱＬの間で変換します。ファイル（ないときと「-」の\n"
           "ときは標準入力）のバイト列を読み、結果のバイト列をそのまま標準出力に書き\n"
           "ます。テキストは Shift-JIS（CP932）、改行は CR LF です。\n"
           "\n"
           "コマンド:\n"
           "  extract   ダブルクォートで囲んだリテラルの中身と改行だけを残します。\n"
           "            ' と // のコメントは捨てます\n"
           "  vb        ＳＱＬを Visual Basic のコードにします（1 行に 1 リテラル）\n"
           "  cpp       ＳＱＬを C++ のコードにします（1 行に 1 リテラル）\n"
           "  ostrand   ＳＱＬを Ostrand の print( ... ); 呼び出しにします\n"
           "  format    文を読みやすく並べます。コメント、改行、タブは空白になり、\n"
           "            カンマごとに改行とタブが入ります（入力全体をメモリに読みます）\n"
           "\n"
           "オプション:\n"
           "  --var 変数名         vb と cpp の変数名（既定は wStrSQL）\n"
           "  --encoding 文字コード\n"
           "                       入力の文字コード: auto、sjis、utf-8、euc-jp のいずれか。\n"
           "                       既定の auto はエディタと同じく NLS_LANG から、それが\n"
           "                       なければバイト列から決めます。出力は入力と同じ文字\n"
           "                       コードです。どの変換もクォート、コメント記号、改行を\n"
           "                       バイトとして読み、これらの文字コードではマルチバイト\n"
           "                       文字のどのバイトもそれらと重ならないので、どれを\n"
           "                       選んでも同じように変換されます\n"
           "  --help, -h           この説明を表示します\n"
           "\n"
           "終了ステータス:\n"
           "  0  変換しました\n"
           "  1  変換を断りました（入力が既に目的の形に見えます）。理由は標準エラーに\n"
           "     書き、標準出力には何も書きません\n"
           "  2  使い方の誤り、入力を読めない（パイプの入力はまず $TMPDIR の一時ファイル\n"
           "     にコピーします）、出力を書けない、出力先が入力ファイルと同じ、または\n"
           "     メモリ不足\n";
}

} // namespace tarnwick::convert::cli
