// Rewriter: the arithmetic operators + - * / and || as calls of ora_add,
// ora_sub, ora_mul, ora_div and ora_concat, in Oracle's precedence.
#include "Rewriter.h"

#include <algorithm>

namespace tarnwick::oracle::sqlite {

using sql::sameWord;

// The end of the operand that starts at k (within [k, end)), or None.
size_t Rewriter::operandEnd(size_t k, size_t end) const {
    if (k >= end)
        return None;
    while (is(k, "-") || is(k, "+"))
        if (++k >= end)
            return None;
    const Token& t = tokens_[k];
    switch (t.kind) {
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::Parameter:
        return k + 1;
    case TokenKind::Other:
        if (is(k, "(") && match_[k] != None && match_[k] < end)
            return match_[k] + 1;
        return None;
    case TokenKind::Word:
        if (isWord(k, "CASE"))
            return match_[k] != None && match_[k] < end ? match_[k] + 1 : None;
        if (isKind(k + 1, TokenKind::String) && anyWord(text(k), {"DATE", "TIMESTAMP", "N"}))
            return k + 2;
        if (isClauseWord(text(k)))
            return None;
        [[fallthrough]];
    case TokenKind::QuotedName: {
        size_t j = k + 1;
        while (j + 1 < end && is(j, ".") &&
               (isKind(j + 1, TokenKind::Word) || isKind(j + 1, TokenKind::QuotedName)))
            j += 2;
        if (j < end && is(j, "(") && match_[j] != None && match_[j] < end)
            j = match_[j] + 1;
        return j;
    }
    default:
        return None;
    }
}

// Emits the arithmetic chain at k when it has operators to rewrite;
// the index after it, or None when there is none.
size_t Rewriter::emitExpression(size_t k, size_t end) {
    size_t e = operandEnd(k, end);
    if (e == None)
        return None;
    Chain chain;
    chain.operands.push_back({k, e});
    while (e < end && tokens_[e].kind == TokenKind::Operator && isArithmetic(text(e))) {
        size_t next = operandEnd(e + 1, end);
        if (next == None)
            break;
        if (chain.operators.size() == MaxNesting)
            refuse(e, std::to_string(MaxNesting) + " 個を超える演算子の続く式");
        chain.operators.push_back(e);
        chain.operands.push_back({e + 1, next});
        e = next;
    }
    if (chain.operators.empty())
        return None;
    copyTo(startOf(k));
    emitAdditive(chain, 0, chain.operands.size() - 1);
    pos_ = tokens_[e - 1].end();
    return e;
}

void Rewriter::emitAdditive(const Chain& c, size_t lo, size_t hi) {
    for (size_t p = hi; p > lo; --p) {
        std::string_view op = text(c.operators[p - 1]);
        if (op == "+" || op == "-" || op == "||") {
            size_t anchor = c.operators[p - 1];
            write(op == "+" ? "ora_add(" : op == "-" ? "ora_sub(" : "ora_concat(", anchor);
            emitAdditive(c, lo, p - 1);
            write(", ", anchor);
            emitMultiplicative(c, p, hi);
            write(")", anchor);
            return;
        }
    }
    emitMultiplicative(c, lo, hi);
}

void Rewriter::emitMultiplicative(const Chain& c, size_t lo, size_t hi) {
    if (lo == hi) {
        auto [b, e] = c.operands[lo];
        emitOperand(b, e);
        return;
    }
    size_t anchor = c.operators[hi - 1];
    write(text(anchor) == "*" ? "ora_mul(" : "ora_div(", anchor);
    emitMultiplicative(c, lo, hi - 1);
    write(", ", anchor);
    auto [b, e] = c.operands[hi];
    emitOperand(b, e);
    write(")", anchor);
}

// An operand as an argument of a rewritten operator: what stood before
// it (the operator, blanks) is not written.
void Rewriter::emitOperand(size_t b, size_t e) {
    pos_ = std::max(pos_, startOf(b));
    while (b < e && (is(b, "-") || is(b, "+"))) {
        copyTo(tokens_[b].end());
        ++b;
    }
    size_t k = b;
    while (k < e)
        k = emitItem(k, e);
}

// Whether the number at k follows a "-" that is a sign, not a subtraction.
bool Rewriter::unaryMinus(size_t k) const {
    if (k == 0 || !is(k - 1, "-"))
        return false;
    if (k == 1)
        return true;
    const Token& before = tokens_[k - 2];
    return before.kind == TokenKind::Operator || is(k - 2, "(") || is(k - 2, ",") ||
           (before.kind == TokenKind::Word && isClauseWord(text(k - 2)));
}

} // namespace tarnwick::oracle::sqlite
