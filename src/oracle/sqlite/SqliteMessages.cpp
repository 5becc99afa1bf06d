#include "SqliteMessages.h"

#include <array>

namespace tarnwick::oracle::sqlite {
namespace {

enum class Match { Whole, Prefix, Suffix, Contains };

struct Rule {
    Match match;
    std::string_view english;
    std::string_view japanese;
};

bool matches(const Rule& rule, std::string_view message) {
    switch (rule.match) {
    case Match::Whole:
        return message == rule.english;
    case Match::Prefix:
        return message.starts_with(rule.english);
    case Match::Suffix:
        return message.ends_with(rule.english);
    case Match::Contains:
        return message.find(rule.english) != std::string_view::npos;
    }
    return false;
}

// First match wins: the specific constraint texts come before the general.
constexpr std::array rules{
    Rule{Match::Prefix, "no such table: ", "表またはビューが存在しません"},
    Rule{Match::Prefix, "no such column: ", "列が存在しません"},
    Rule{Match::Prefix, "no such function: ", "関数が存在しません"},
    Rule{Match::Prefix, "no such index: ", "索引が存在しません"},
    Rule{Match::Prefix, "no such view: ", "ビューが存在しません"},
    Rule{Match::Suffix, ": syntax error", "構文に誤りがあります"},
    Rule{Match::Whole, "syntax error", "構文に誤りがあります"},
    Rule{Match::Whole, "incomplete input", "文が途中で終わっています"},
    Rule{Match::Prefix, "unrecognized token: ", "解釈できない字句があります"},
    Rule{Match::Prefix, "UNIQUE constraint failed", "一意制約に違反しました"},
    Rule{Match::Prefix, "NOT NULL constraint failed", "NOT NULL制約に違反しました"},
    Rule{Match::Prefix, "CHECK constraint failed", "チェック制約に違反しました"},
    Rule{Match::Prefix, "FOREIGN KEY constraint failed", "外部キー制約に違反しました"},
    Rule{Match::Contains, "constraint failed", "制約に違反しました"},
    Rule{Match::Prefix, "database is locked", "データベースがロックされています"},
    Rule{Match::Prefix, "database table is locked", "表がロックされています"},
    Rule{Match::Prefix, "attempt to write a readonly database",
         "読み取り専用のデータベースには書き込めません"},
    Rule{Match::Prefix, "database or disk is full", "ディスクに空きがありません"},
    Rule{Match::Prefix, "disk I/O error", "ディスクの読み書きに失敗しました"},
    Rule{Match::Prefix, "datatype mismatch", "データ型が一致しません"},
    Rule{Match::Prefix, "too many terms", "項目が多すぎます"},
    Rule{Match::Prefix, "too many columns", "列が多すぎます"},
    Rule{Match::Prefix, "too many SQL variables", "バインド変数が多すぎます"},
    Rule{Match::Prefix, "parser stack overflow", "文が複雑すぎます"},
    Rule{Match::Prefix, "Expression tree is too large", "式が複雑すぎます"},
    Rule{Match::Prefix, "ambiguous column name: ", "列名が特定できません"},
    Rule{Match::Prefix, "wrong number of arguments to function ",
         "関数の引数の数が正しくありません"},
    Rule{Match::Prefix, "misuse of aggregate", "集計関数の使い方が正しくありません"},
    Rule{Match::Contains, "values were supplied", "列の数と値の数が一致しません"},
    Rule{Match::Contains, " values for ", "列の数と値の数が一致しません"},
    Rule{Match::Contains, "do not have the same number of result columns",
         "問合せの列の数が一致しません"},
    Rule{Match::Prefix, "sub-select returns ", "副問合せの列の数が正しくありません"},
    Rule{Match::Contains, "already exists", "同じ名前のオブジェクトが既に存在します"},
    Rule{Match::Prefix, "cannot modify ", "ビューは変更できません"},
    Rule{Match::Contains, "may not be modified", "この表は変更できません"},
    Rule{Match::Prefix, "integer overflow", "整数の範囲を超えました"},
    Rule{Match::Prefix, "string or blob too big", "値が大きすぎます"},
    Rule{Match::Prefix, "out of memory", "メモリが足りません"},
    Rule{Match::Whole, "interrupted", "処理が中断されました"},
    Rule{Match::Prefix, "file is not a database", "データベースのファイルではありません"},
    Rule{Match::Prefix, "cannot start a transaction within a transaction",
         "トランザクションが既に始まっています"},
    Rule{Match::Prefix, "cannot commit - no transaction is active",
         "コミットするトランザクションがありません"},
    Rule{Match::Prefix, "cannot rollback - no transaction is active",
         "ロールバックするトランザクションがありません"},
    Rule{Match::Prefix, "no tables specified", "表が指定されていません"},
    Rule{Match::Contains, "ORDER BY term out of range", "ORDER BY の列番号が範囲外です"},
    Rule{Match::Contains, "GROUP BY term out of range", "GROUP BY の列番号が範囲外です"},
    Rule{Match::Prefix, "a GROUP BY clause is required before HAVING",
         "HAVING の前に GROUP BY が必要です"},
    Rule{Match::Prefix, "row value misused", "行値の使い方が正しくありません"},
    Rule{Match::Prefix, "not authorized", "権限がありません"},
};

} // namespace

std::string japaneseMessage(std::string_view sqliteMessage) {
    if (sqliteMessage.empty() || static_cast<unsigned char>(sqliteMessage[0]) >= 0x80 ||
        sqliteMessage.starts_with("ORA-"))
        return std::string(sqliteMessage);
    std::string_view japanese = "データベースでエラーが発生しました";
    for (const Rule& rule : rules) {
        if (matches(rule, sqliteMessage)) {
            japanese = rule.japanese;
            break;
        }
    }
    std::string out(japanese);
    out += "（";
    out += sqliteMessage;
    out += "）。";
    return out;
}

} // namespace tarnwick::oracle::sqlite
