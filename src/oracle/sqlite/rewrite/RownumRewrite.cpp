// Rewriter: ROWNUM conditions as a LIMIT of their query, ROWNUM in a select
// list as ROW_NUMBER() OVER ().
#include "Rewriter.h"

#include <algorithm>
#include <cstdlib>

namespace tarnwick::oracle::sqlite {

using sql::sameWord;

// The LIMIT a ROWNUM condition of the level opened at `open` asks for,
// written before the token `before`.
void Rewriter::writeLimit(size_t open, size_t before) {
    for (const auto& [level, limit] : limits_) {
        if (level == open) {
            copyTo(before > 0 ? tokens_[before - 1].end() : 0);
            write(" LIMIT " + limit, before > 0 ? before - 1 : 0);
        }
    }
}

// ROWNUM as a whole condition "ROWNUM <= n", "ROWNUM < n" or
// "ROWNUM = n" ANDed into a WHERE clause becomes LIMIT; in the select
// list it is ROW_NUMBER() OVER (). Both count rows before any ORDER BY
// of the same query, as Oracle does. Anything else is refused, as is a
// ROWNUM condition in a query that groups, sorts, aggregates or joins
// queries by a set operator.
size_t Rewriter::emitRownum(size_t k) {
    auto [first, end] = levelOf(k);
    bool fromBefore = false;
    bool whereBefore = false;
    bool afterWhere = false;
    bool orOrNot = false;
    bool grouped = false;
    bool shaped = false;
    for (size_t q = first; q < end; ++q) {
        if (is(q, "(") && match_[q] != None) {
            if (q > 0 && tokens_[q - 1].kind == TokenKind::Word &&
                anyWord(text(q - 1),
                        {"COUNT", "SUM", "AVG", "MIN", "MAX", "LISTAGG", "STDDEV", "VARIANCE"}))
                grouped = true;
            q = match_[q];
            continue;
        }
        if (q == k || tokens_[q].kind != TokenKind::Word)
            continue;
        std::string_view w = text(q);
        fromBefore = fromBefore || (q < k && sameWord(w, "FROM"));
        if (sameWord(w, "WHERE")) {
            whereBefore = whereBefore || q < k;
            afterWhere = true;
        }
        grouped = grouped || anyWord(w, {"GROUP", "HAVING"});
        shaped = shaped || anyWord(w, {"ORDER", "DISTINCT", "UNIQUE", "UNION", "INTERSECT", "MINUS",
                                       "EXCEPT", "LIMIT"});
        orOrNot = orOrNot || (afterWhere && anyWord(w, {"OR", "NOT"}));
    }
    if (!fromBefore && !grouped) {
        // In the select list.
        copyTo(tokens_[k].start);
        write("ROW_NUMBER() OVER ()", k);
        pos_ = tokens_[k].end();
        return k + 1;
    }
    bool alone = isWord(k - 1, "WHERE") || isWord(k - 1, "AND");
    bool comparison = k + 2 < end && isKind(k + 2, TokenKind::Number) &&
                      (is(k + 1, "<=") || is(k + 1, "<") || is(k + 1, "="));
    bool ends = k + 3 >= end || isWord(k + 3, "AND") || isWord(k + 3, "GROUP");
    if (!whereBefore || grouped || shaped || orOrNot || !alone || !comparison || !ends)
        refuse(k, "この形の ROWNUM (WHERE ROWNUM <= n の形にし、並べ替えや集計は内側の"
                  "副問い合わせに置いてください)");
    for (const auto& pending : limits_)
        if (pending.first == level_[k])
            refuse(k, "同じ問い合わせの2つ目の ROWNUM 条件");
    long long n = std::atoll(std::string(text(k + 2)).c_str());
    std::string_view op = text(k + 1);
    long long limit = op == "<=" ? n : op == "<" ? n - 1 : (n == 1 ? 1 : 0);
    limits_.push_back({level_[k], std::to_string(std::max(limit, 0LL))});
    copyTo(tokens_[k].start);
    write("1", k);
    pos_ = tokens_[k + 2].end();
    return k + 3;
}

} // namespace tarnwick::oracle::sqlite
