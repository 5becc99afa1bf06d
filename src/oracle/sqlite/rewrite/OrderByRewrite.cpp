// Rewriter: ORDER BY keys with Oracle's NULLS order.
#include "Rewriter.h"

namespace tarnwick::oracle::sqlite {

using sql::sameWord;

// ORDER BY keys up to the end of the clause, each with its NULLS order.
size_t Rewriter::emitOrderBy(size_t k, size_t end) {
    // Copies through "BY"; keys start at the token after it.
    copyTo(tokens_[k + 1].end());
    size_t keyStart = k + 2;
    size_t j = keyStart;
    // Adds " NULLS LAST", or " NULLS FIRST" after a final DESC, unless the key has NULLS outside
    // parentheses: "a DESC" becomes "a DESC NULLS FIRST", Oracle's default order.
    auto finishKey = [&](size_t keyEnd) {
        // An empty key, as between two commas, gets nothing.
        if (keyEnd == keyStart)
            return;
        bool hasNulls = false;
        for (size_t q = keyStart; q < keyEnd; ++q) {
            if (is(q, "(") && match_[q] != None) {
                q = match_[q];
                continue;
            }
            hasNulls = hasNulls || isWord(q, "NULLS");
        }
        emitSequence(keyStart, keyEnd);
        if (!hasNulls)
            write(isWord(keyEnd - 1, "DESC") ? " NULLS FIRST" : " NULLS LAST", keyEnd - 1);
    };
    // Parenthesised parts and CASE … END are stepped over, so commas and words inside them do not
    // split or end a key.
    while (j < end) {
        if (is(j, "(") && match_[j] != None && match_[j] < end) {
            j = match_[j] + 1;
            continue;
        }
        if (isWord(j, "CASE") && match_[j] != None && match_[j] < end) {
            j = match_[j] + 1;
            continue;
        }
        if (is(j, ",")) {
            finishKey(j);
            copyTo(tokens_[j].end());
            keyStart = ++j;
            continue;
        }
        // The clause ends at ";", at the ")" of an enclosing group, or at a listed word (ROWS,
        // RANGE and GROUPS end a window's ORDER BY). The index of that token is returned for the
        // caller to emit.
        if (is(j, ";") || is(j, ")") ||
            (tokens_[j].kind == TokenKind::Word &&
             anyWord(text(j), {"LIMIT", "OFFSET", "FETCH", "FOR", "UNION", "INTERSECT", "EXCEPT",
                               "MINUS", "ROWS", "RANGE", "GROUPS", "ORDER"})))
            break;
        ++j;
    }
    finishKey(j);
    return j;
}

} // namespace tarnwick::oracle::sqlite
