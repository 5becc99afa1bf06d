// Rewriter: NEXTVAL and CURRVAL references as calls of ora_nextval and
// ora_currval, refused where Oracle allows no sequence.
#include "Rewriter.h"

#include "SequenceStatement.h"

#include <algorithm>

namespace tarnwick::oracle::sqlite {

using sql::sameWord;

bool Rewriter::isName(size_t k) const {
    return isKind(k, TokenKind::Word) || isKind(k, TokenKind::QuotedName);
}

// [owner.]name.NEXTVAL or [owner.]name.CURRVAL at k: a call of
// ora_nextval(name, reference number) or ora_currval(name); None when
// k starts no such reference.
size_t Rewriter::emitSequenceValue(size_t k) {
    size_t owner = None;
    size_t name = k;
    if (!(isWord(k + 2, "NEXTVAL") || isWord(k + 2, "CURRVAL"))) {
        if (!(isName(k + 2) && is(k + 3, ".") &&
              (isWord(k + 4, "NEXTVAL") || isWord(k + 4, "CURRVAL"))))
            return None;
        owner = k;
        name = k + 2;
    }
    size_t value = name + 2;
    if (isWord(0, "CREATE") || placedInCondition(k))
        throw RefusedStatement("ここでは順序の値 (NEXTVAL, CURRVAL) は使えません（ORA-02287: "
                               "sequence number not allowed here）。",
                               startOf(k));
    if (!nextNames_) {
        // CURRVAL in a statement that takes the sequence's NEXTVAL is
        // that row's new number, wherever it stands.
        nextNames_.emplace();
        for (size_t q = 2; q < tokens_.size(); ++q)
            if (isWord(q, "NEXTVAL") && is(q - 1, ".") && isName(q - 2))
                nextNames_->push_back(oracleName(text(q - 2), tokens_[q - 2].kind));
    }
    std::string sequence = oracleName(text(name), tokens_[name].kind);
    bool next = isWord(value, "NEXTVAL") ||
                std::find(nextNames_->begin(), nextNames_->end(), sequence) != nextNames_->end();
    SequenceUse use{owner == None ? std::string() : oracleName(text(owner), tokens_[owner].kind),
                    std::move(sequence), startOf(k), next};
    std::string quoted;
    for (char c : use.name) {
        quoted += c;
        if (c == '\'')
            quoted += c;
    }
    copyTo(startOf(k));
    if (next) {
        write("ora_nextval('" + quoted + "', " + std::to_string(nextReferences_[use.name]++) + ")",
              k);
    } else {
        write("ora_currval('" + quoted + "')", k);
    }
    out_.sequenceUses.push_back(std::move(use));
    pos_ = tokens_[value].end();
    return value + 1;
}

// Whether k stands in a WHERE, GROUP BY, HAVING, ORDER BY, ON or CONNECT
// BY clause of its own query level, where Oracle allows no sequence.
bool Rewriter::placedInCondition(size_t k) const {
    auto [first, end] = levelOf(k);
    bool condition = false;
    for (size_t q = first; q < k; ++q) {
        if (is(q, "(") && match_[q] != None && match_[q] < k) {
            q = match_[q];
            continue;
        }
        if (tokens_[q].kind != TokenKind::Word || !isClauseWord(text(q)))
            continue;
        if (anyWord(text(q), {"WHERE", "GROUP", "HAVING", "ORDER", "ON", "CONNECT", "START"}))
            condition = true;
        else if (anyWord(text(q),
                         {"SELECT", "SET", "VALUES", "UNION", "INTERSECT", "MINUS", "EXCEPT"}))
            condition = false;
    }
    return condition;
}

} // namespace tarnwick::oracle::sqlite
