#include "StatementText.h"

#include "Cp932Bytes.h"
#include "Cp932Utf8.h"
#include "DateFormat.h"
#include "DateMath.h"
#include "ExactNumber.h"
#include "SequenceStatement.h"
#include "SqlLexer.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <unordered_map>

namespace tarnwick::oracle::sqlite {
namespace {

using sql::sameWord;
using sql::Token;
using sql::TokenKind;

constexpr size_t None = static_cast<size_t>(-1);

// The deepest nesting the rewriter follows: parentheses within
// parentheses, and operators in one arithmetic chain (each becomes a call
// around the ones before it). It recurses once per level, so an unbounded
// depth would end the program on its stack; SQLite's own parser gives up
// far sooner ("parser stack overflow"), so no statement it could run is
// refused here.
constexpr size_t MaxNesting = 1000;

// Words the rewriter looks at: those that start or end a clause (never an
// operand), and those it rewrites or refuses. One table lookup per word
// keeps a statement without them nearly as cheap as copying it.
enum WordFlag : unsigned { ClauseWord = 1, SpecialWord = 2 };

unsigned wordFlags(std::string_view w) {
    static const std::unordered_map<std::string_view, unsigned> table = [] {
        std::unordered_map<std::string_view, unsigned> t;
        for (std::string_view k :
             {"SELECT",  "FROM",      "WHERE",   "AND",     "OR",         "NOT",       "AS",
              "ON",      "IN",        "IS",      "LIKE",    "GLOB",       "BETWEEN",   "GROUP",
              "BY",      "ORDER",     "HAVING",  "UNION",   "ALL",        "INTERSECT", "MINUS",
              "EXCEPT",  "DISTINCT",  "UNIQUE",  "JOIN",    "LEFT",       "RIGHT",     "INNER",
              "OUTER",   "FULL",      "CROSS",   "NATURAL", "USING",      "WHEN",      "THEN",
              "ELSE",    "END",       "ASC",     "DESC",    "NULLS",      "FIRST",     "LAST",
              "INTO",    "VALUES",    "SET",     "UPDATE",  "DELETE",     "INSERT",    "CREATE",
              "TABLE",   "VIEW",      "INDEX",   "DROP",    "ALTER",      "WITH",      "LIMIT",
              "OFFSET",  "ESCAPE",    "EXISTS",  "PRIOR",   "CONNECT",    "START",     "COLLATE",
              "OVER",    "PARTITION", "ROWS",    "RANGE",   "FETCH",      "ONLY",      "ANY",
              "SOME",    "DEFAULT",   "PRIMARY", "KEY",     "REFERENCES", "CHECK",     "CONSTRAINT",
              "FOREIGN", "RETURNING", "CASE",    "FOR",     "REGEXP",     "MATCH",     "DO",
              "NOTHING", "CONFLICT",  "ROW",     "EACH",    "BEGIN",      "COMMIT",    "ROLLBACK"})
            t[k] |= ClauseWord;
        for (std::string_view k : {"DATE",
                                   "TIMESTAMP",
                                   "N",
                                   "INTERVAL",
                                   "SYSDATE",
                                   "SYSTIMESTAMP",
                                   "CURRENT_DATE",
                                   "CURRENT_TIMESTAMP",
                                   "LOCALTIMESTAMP",
                                   "USER",
                                   "ROWNUM",
                                   "CONNECT",
                                   "START",
                                   "PRIOR",
                                   "CREATE",
                                   "MINUS",
                                   "ORDER",
                                   "TRIM",
                                   "EXTRACT",
                                   "CAST",
                                   "CHAR",
                                   "NCHAR",
                                   "CHARACTER",
                                   "NEXTVAL",
                                   "CURRVAL"})
            t[k] |= SpecialWord;
        return t;
    }();
    char upper[24];
    if (w.size() > sizeof upper)
        return 0;
    for (size_t k = 0; k < w.size(); ++k)
        upper[k] = w[k] >= 'a' && w[k] <= 'z' ? static_cast<char>(w[k] - 'a' + 'A') : w[k];
    auto found = table.find(std::string_view(upper, w.size()));
    return found == table.end() ? 0 : found->second;
}

bool isClauseWord(std::string_view w) {
    return wordFlags(w) & ClauseWord;
}

bool anyWord(std::string_view w, std::initializer_list<std::string_view> words) {
    for (std::string_view k : words)
        if (sameWord(w, k))
            return true;
    return false;
}

class Rewriter {
public:
    Rewriter(std::string_view in, SqliteText& out) : in_(in), out_(out), tokens_(sql::lexSql(in)) {
        std::erase_if(tokens_, sql::isTrivia);
        match_.assign(tokens_.size(), None);
        level_.assign(tokens_.size(), None);
        std::vector<size_t> open;
        std::vector<std::pair<size_t, size_t>> cases; // (depth, CASE token)
        for (size_t k = 0; k < tokens_.size(); ++k) {
            level_[k] = open.empty() ? None : open.back();
            if (is(k, "(")) {
                if (open.size() == MaxNesting)
                    refuse(k, std::to_string(MaxNesting) + " 段を超える括弧の入れ子");
                open.push_back(k);
            } else if (is(k, ")") && !open.empty()) {
                match_[open.back()] = k;
                match_[k] = open.back();
                open.pop_back();
                while (!cases.empty() && cases.back().first > open.size())
                    cases.pop_back();
            } else if (isWord(k, "CASE")) {
                cases.push_back({open.size(), k});
            } else if (isWord(k, "END") && !cases.empty() && cases.back().first == open.size()) {
                match_[cases.back().second] = k;
                cases.pop_back();
            }
        }
    }

    // CREATE [GLOBAL TEMPORARY | TEMP | TEMPORARY] TABLE.
    bool createsTable() const {
        if (!isWord(0, "CREATE"))
            return false;
        size_t k = 1;
        if (isWord(k, "GLOBAL"))
            ++k;
        if (isWord(k, "TEMPORARY") || isWord(k, "TEMP"))
            ++k;
        return isWord(k, "TABLE");
    }

    void run() {
        if (auto sequence = readSequenceStatement(in_, tokens_)) {
            out_.sequenceStatement = std::move(sequence);
            copyTo(in_.size());
            return;
        }
        createTable_ = createsTable();
        size_t end = tokens_.size();
        if (end > 0 && is(end - 1, ";"))
            --end;
        emitSequence(0, end);
        writeLimit(None, end);
        copyTo(in_.size());
    }

    // The LIMIT a ROWNUM condition of the level opened at `open` asks for,
    // written before the token `before`.
    void writeLimit(size_t open, size_t before) {
        for (const auto& [level, limit] : limits_) {
            if (level == open) {
                copyTo(before > 0 ? tokens_[before - 1].end() : 0);
                write(" LIMIT " + limit, before > 0 ? before - 1 : 0);
            }
        }
    }

    // The tokens of the query level of k: [first, end).
    std::pair<size_t, size_t> levelOf(size_t k) const {
        size_t open = level_[k];
        if (open == None) {
            size_t end = tokens_.size();
            return {0, end > 0 && is(end - 1, ";") ? end - 1 : end};
        }
        return {open + 1, match_[open] == None ? tokens_.size() : match_[open]};
    }

    // ROWNUM as a whole condition "ROWNUM <= n", "ROWNUM < n" or
    // "ROWNUM = n" ANDed into a WHERE clause becomes LIMIT; in the select
    // list it is ROW_NUMBER() OVER (). Both count rows before any ORDER BY
    // of the same query, as Oracle does. Anything else is refused, as is a
    // ROWNUM condition in a query that groups, sorts, aggregates or joins
    // queries by a set operator.
    size_t emitRownum(size_t k) {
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
            shaped = shaped || anyWord(w, {"ORDER", "DISTINCT", "UNIQUE", "UNION", "INTERSECT",
                                           "MINUS", "EXCEPT", "LIMIT"});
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

private:
    std::string_view text(size_t k) const {
        return in_.substr(tokens_[k].start, tokens_[k].length);
    }
    bool is(size_t k, std::string_view s) const {
        return k < tokens_.size() &&
               (tokens_[k].kind == TokenKind::Other || tokens_[k].kind == TokenKind::Operator) &&
               text(k) == s;
    }
    bool isWord(size_t k, std::string_view upperWord) const {
        return k < tokens_.size() && tokens_[k].kind == TokenKind::Word &&
               sameWord(text(k), upperWord);
    }
    bool isKind(size_t k, TokenKind kind) const {
        return k < tokens_.size() && tokens_[k].kind == kind;
    }
    // A bare word: not after "." and not a call.
    bool isBareWord(size_t k) const {
        return !(k > 0 && is(k - 1, ".")) && !is(k + 1, "(") && !is(k + 1, ".");
    }
    size_t startOf(size_t k) const {
        return k < tokens_.size() ? size_t{tokens_[k].start} : in_.size();
    }

    [[noreturn]] void refuse(size_t k, const std::string& what) const {
        throw RefusedStatement("組み込みエンジンは " + what + " を扱えません。", startOf(k));
    }

    // Output: the caller's text up to `to` as it stands, or written text for
    // the construct at `anchor`.
    void copyTo(size_t to) {
        if (to <= pos_)
            return;
        if (out_.pieces.empty() || !out_.pieces.back().copied ||
            out_.pieces.back().in + (out_.utf8.size() - out_.pieces.back().out) != pos_)
            out_.pieces.push_back({out_.utf8.size(), pos_, true});
        out_.utf8.append(in_, pos_, to - pos_);
        pos_ = to;
    }
    void write(std::string_view s, size_t anchorToken) {
        out_.pieces.push_back({out_.utf8.size(), startOf(anchorToken), false});
        out_.utf8 += s;
    }
    // Leaves tokens [from, to) unwritten.
    void skip(size_t from, size_t to) {
        copyTo(startOf(from));
        pos_ = to > from ? tokens_[to - 1].end() : pos_;
    }

    // The end of the operand that starts at k (within [k, end)), or None.
    size_t operandEnd(size_t k, size_t end) const {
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

    static bool isArithmetic(std::string_view op) {
        return op == "+" || op == "-" || op == "*" || op == "/" || op == "||";
    }

    // Operands [begin, end) of a chain and the operator between each pair.
    struct Chain {
        std::vector<std::pair<size_t, size_t>> operands;
        std::vector<size_t> operators;
    };

    void emitSequence(size_t begin, size_t end) {
        size_t k = begin;
        while (k < end) {
            size_t next = emitExpression(k, end);
            if (next == None) {
                // No chain starts at the signs after this one either: they
                // share its operand (looking again at each would take time
                // in the square of their number).
                while (k + 1 < end && (is(k, "-") || is(k, "+")))
                    copyTo(tokens_[k++].end());
                next = emitItem(k, end);
            }
            k = next;
        }
    }

    // Emits the arithmetic chain at k when it has operators to rewrite;
    // the index after it, or None when there is none.
    size_t emitExpression(size_t k, size_t end) {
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

    void emitAdditive(const Chain& c, size_t lo, size_t hi) {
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

    void emitMultiplicative(const Chain& c, size_t lo, size_t hi) {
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
    void emitOperand(size_t b, size_t e) {
        pos_ = std::max(pos_, startOf(b));
        while (b < e && (is(b, "-") || is(b, "+"))) {
            copyTo(tokens_[b].end());
            ++b;
        }
        size_t k = b;
        while (k < e)
            k = emitItem(k, e);
    }

    // One token, or a construct starting at it; the index after it.
    size_t emitItem(size_t k, size_t end) {
        const Token& t = tokens_[k];
        if (t.kind == TokenKind::String) {
            if (t.length == 2) {
                copyTo(t.start);
                write("NULL", k);
                pos_ = t.end();
            } else {
                copyTo(t.end());
            }
            return k + 1;
        }
        if (is(k, "(")) {
            size_t close = match_[k];
            if (close == None || close >= end) {
                copyTo(t.end());
                return k + 1;
            }
            if (close == k + 2 && is(k + 1, "+"))
                refuse(k, "(+) による外部結合 (LEFT JOIN で書いてください)");
            copyTo(t.end());
            emitSequence(k + 1, close);
            writeLimit(k, close);
            copyTo(tokens_[close].end());
            return close + 1;
        }
        if ((t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName) && is(k + 1, ".") &&
            !(k > 0 && is(k - 1, "."))) {
            size_t next = emitSequenceValue(k);
            if (next != None)
                return next;
        }
        if (t.kind == TokenKind::Number && !fitsExactly(text(k)) &&
            !(unaryMinus(k) && fitsExactly("-" + std::string(text(k))))) {
            // More digits than a double keeps: read exactly from its text.
            copyTo(t.start);
            write("TO_NUMBER('" + std::string(text(k)) + "')", k);
            pos_ = t.end();
            return k + 1;
        }
        if (t.kind != TokenKind::Word) {
            copyTo(t.end());
            return k + 1;
        }
        std::string_view w = text(k);
        if (!(wordFlags(w) & SpecialWord)) {
            copyTo(t.end());
            return k + 1;
        }
        bool afterDot = k > 0 && is(k - 1, ".");
        if (afterDot) {
            if (anyWord(w, {"NEXTVAL", "CURRVAL"}))
                refuse(k >= 2 ? k - 2 : k,
                       "この形の順序の参照 (順序名.NEXTVAL の形にしてください)");
            copyTo(t.end());
            return k + 1;
        }
        if (isKind(k + 1, TokenKind::String) && anyWord(w, {"DATE", "TIMESTAMP"}))
            return emitDateLiteral(k);
        if (isKind(k + 1, TokenKind::String) && sameWord(w, "N") &&
            tokens_[k + 1].start == t.end()) {
            skip(k, k + 1);
            return emitItem(k + 1, end);
        }
        if (sameWord(w, "INTERVAL") && isKind(k + 1, TokenKind::String))
            refuse(k, "INTERVAL リテラル");
        if (anyWord(w, {"SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP",
                        "LOCALTIMESTAMP"}) &&
            isBareWord(k)) {
            copyTo(t.start);
            // A column default must be a constant or in parentheses.
            write(k > 0 && isWord(k - 1, "DEFAULT") ? "(SYSDATE())" : "SYSDATE()", k);
            pos_ = t.end();
            return k + 1;
        }
        if (sameWord(w, "USER") && isBareWord(k)) {
            copyTo(t.start);
            write("ora_user()", k);
            pos_ = t.end();
            return k + 1;
        }
        if (sameWord(w, "ROWNUM") && isBareWord(k))
            return emitRownum(k);
        if ((sameWord(w, "CONNECT") && isWord(k + 1, "BY")) ||
            (sameWord(w, "START") && isWord(k + 1, "WITH")) || sameWord(w, "PRIOR"))
            refuse(k, "CONNECT BY による階層問い合わせ (WITH RECURSIVE で書いてください)");
        // A CHAR column compares as Oracle's blank-padded CHAR does.
        if (createTable_ && anyWord(w, {"CHAR", "NCHAR", "CHARACTER"}) && is(k + 1, "(") &&
            isKind(k + 2, TokenKind::Number) && is(k + 3, ")") && !isWord(k + 4, "COLLATE")) {
            copyTo(tokens_[k + 3].end());
            write(" COLLATE RTRIM", k);
            return k + 4;
        }
        if (sameWord(w, "MINUS")) {
            copyTo(t.start);
            write("EXCEPT", k);
            pos_ = t.end();
            return k + 1;
        }
        if (sameWord(w, "ORDER") && isWord(k + 1, "BY"))
            return emitOrderBy(k, end);
        if (sameWord(w, "CAST") && is(k + 1, "(") && match_[k + 1] != None && match_[k + 1] < end &&
            !(k > 0 && is(k - 1, ".")))
            return emitCast(k);
        if (anyWord(w, {"TRIM", "EXTRACT"}) && is(k + 1, "(") && match_[k + 1] != None &&
            match_[k + 1] < end) {
            size_t next = emitFromCall(k);
            if (next != None)
                return next;
        }
        copyTo(t.end());
        return k + 1;
    }

    // Whether the number at k follows a "-" that is a sign, not a subtraction.
    bool unaryMinus(size_t k) const {
        if (k == 0 || !is(k - 1, "-"))
            return false;
        if (k == 1)
            return true;
        const Token& before = tokens_[k - 2];
        return before.kind == TokenKind::Operator || is(k - 2, "(") || is(k - 2, ",") ||
               (before.kind == TokenKind::Word && isClauseWord(text(k - 2)));
    }

    bool isName(size_t k) const {
        return isKind(k, TokenKind::Word) || isKind(k, TokenKind::QuotedName);
    }

    // [owner.]name.NEXTVAL or [owner.]name.CURRVAL at k: a call of
    // ora_nextval(name, reference number) or ora_currval(name); None when
    // k starts no such reference.
    size_t emitSequenceValue(size_t k) {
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
        bool next = isWord(value, "NEXTVAL") || std::find(nextNames_->begin(), nextNames_->end(),
                                                          sequence) != nextNames_->end();
        SequenceUse use{owner == None ? std::string()
                                      : oracleName(text(owner), tokens_[owner].kind),
                        std::move(sequence), startOf(k), next};
        std::string quoted;
        for (char c : use.name) {
            quoted += c;
            if (c == '\'')
                quoted += c;
        }
        copyTo(startOf(k));
        if (next) {
            write("ora_nextval('" + quoted + "', " + std::to_string(nextReferences_[use.name]++) +
                      ")",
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
    bool placedInCondition(size_t k) const {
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

    size_t emitDateLiteral(size_t k) {
        std::string_view literal = text(k + 1);
        std::string_view value = literal.substr(1, literal.size() - 2);
        bool timestamp = sameWord(text(k), "TIMESTAMP");
        auto date = parseIsoDate(value);
        bool wellFormed =
            date && (timestamp ? value.size() >= 19 && value[10] == ' ' : value.size() == 10);
        if (!wellFormed)
            throw RefusedStatement(
                timestamp ? "タイムスタンプのリテラル (TIMESTAMP) は 'YYYY-MM-DD HH24:MI:SS' "
                            "の形で書いてください。"
                          : "日付リテラル (DATE) は 'YYYY-MM-DD' の形で書いてください。",
                startOf(k + 1));
        copyTo(startOf(k));
        write("TO_DATE('" + storedText(*date) + "')", k);
        pos_ = tokens_[k + 1].end();
        return k + 2;
    }

    // ORDER BY keys up to the end of the clause, each with its NULLS order.
    size_t emitOrderBy(size_t k, size_t end) {
        copyTo(tokens_[k + 1].end());
        size_t keyStart = k + 2;
        size_t j = keyStart;
        auto finishKey = [&](size_t keyEnd) {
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
            if (is(j, ";") || is(j, ")") ||
                (tokens_[j].kind == TokenKind::Word &&
                 anyWord(text(j), {"LIMIT", "OFFSET", "FETCH", "FOR", "UNION", "INTERSECT",
                                   "EXCEPT", "MINUS", "ROWS", "RANGE", "GROUPS", "ORDER"})))
                break;
            ++j;
        }
        finishKey(j);
        return j;
    }

    // The first (or last) `word` directly inside the parentheses opened at
    // `open`, not in parentheses within them; None when there is none.
    size_t wordInCall(size_t open, std::string_view word, bool last) const {
        size_t found = None;
        for (size_t q = open + 1; q < match_[open]; ++q) {
            if (is(q, "(") && match_[q] != None) {
                q = match_[q];
            } else if (isWord(q, word)) {
                found = q;
                if (!last)
                    break;
            }
        }
        return found;
    }

    // TRIM(... FROM s) and EXTRACT(field FROM d); None when the call has no
    // FROM of its own.
    size_t emitFromCall(size_t k) {
        size_t open = k + 1;
        size_t close = match_[open];
        size_t from = wordInCall(open, "FROM", false);
        if (from == None)
            return None;
        copyTo(startOf(k));
        if (sameWord(text(k), "EXTRACT")) {
            if (from != open + 2 || tokens_[open + 1].kind != TokenKind::Word)
                refuse(k, "この形の EXTRACT");
            write("ora_extract('" + std::string(text(open + 1)) + "', ", k);
        } else {
            size_t q = open + 1;
            std::string mode = "B";
            if (isWord(q, "LEADING") || isWord(q, "TRAILING") || isWord(q, "BOTH")) {
                mode = isWord(q, "LEADING") ? "L" : isWord(q, "TRAILING") ? "T" : "B";
                ++q;
            }
            write("ora_trim('" + mode + "', ", k);
            if (q < from) {
                pos_ = startOf(q);
                emitSequence(q, from);
            } else {
                write("' '", k);
            }
            write(", ", k);
        }
        pos_ = startOf(from + 1);
        emitSequence(from + 1, close);
        copyTo(tokens_[close].end());
        return close + 1;
    }

    // CAST(e AS type) as Oracle converts: to text as TO_CHAR(e) does (a
    // length checked, CHAR padded: ora_fit_text, ColumnRules.h), to a
    // number as TO_NUMBER(e) (rounded to the scale of NUMBER(p,s) and of the
    // integer types). SQLite's own CAST would write .5 as "0.5" and read a
    // date as its year. Other types are refused.
    size_t emitCast(size_t k) {
        size_t open = k + 1;
        size_t close = match_[open];
        size_t as = wordInCall(open, "AS", true);
        if (as == None || as + 1 >= close || tokens_[as + 1].kind != TokenKind::Word)
            refuse(k, "この形の CAST");
        std::string_view type = text(as + 1);
        std::string prefix;
        std::string suffix = ")";
        if (anyWord(type, {"CHAR", "VARCHAR2", "VARCHAR", "NCHAR", "NVARCHAR2", "CLOB", "NCLOB",
                           "CHARACTER"})) {
            // A length is kept as a column keeps it: CHAR pads to it (one
            // without a length is CHAR(1)), and longer text is an error.
            bool pad = anyWord(type, {"CHAR", "NCHAR", "CHARACTER"});
            std::string length = pad ? "1" : "";
            if (is(as + 2, "(") && as + 3 < close && tokens_[as + 3].kind == TokenKind::Number)
                length = std::string(text(as + 3));
            prefix = "TO_CHAR(";
            if (!length.empty()) {
                prefix = "ora_fit_text(TO_CHAR(";
                suffix = "), " + length + (pad ? ", 1)" : ", 0)");
            }
        } else if (anyWord(type, {"NUMBER", "NUMERIC", "DECIMAL", "DEC", "FLOAT", "REAL",
                                  "BINARY_DOUBLE", "BINARY_FLOAT"})) {
            prefix = "TO_NUMBER(";
            // NUMBER(p, s): the scale after the comma; NUMBER(p): none.
            if (is(as + 2, "(") && match_[as + 2] != None && !anyWord(type, {"FLOAT"})) {
                size_t q = as + 4; // after the precision
                std::string scale = "0";
                if (is(q, ",")) {
                    bool minus = is(q + 1, "-");
                    size_t digits = q + 1 + (minus ? 1 : 0);
                    if (tokens_[digits].kind != TokenKind::Number)
                        refuse(k, "この形の CAST");
                    scale = (minus ? "-" : "") + std::string(text(digits));
                }
                prefix = "ROUND(TO_NUMBER(";
                suffix = "), " + scale + ")";
            }
        } else if (anyWord(type, {"INTEGER", "INT", "SMALLINT"})) {
            prefix = "ROUND(TO_NUMBER(";
            suffix = "), 0)";
        } else {
            refuse(k, "CAST(… AS " + std::string(type) + ")");
        }
        copyTo(startOf(k));
        write(prefix, k);
        pos_ = startOf(open + 1);
        emitSequence(open + 1, as);
        write(suffix, k);
        pos_ = tokens_[close].end();
        return close + 1;
    }

    std::string_view in_;
    SqliteText& out_;
    std::vector<Token> tokens_;
    std::vector<size_t> match_; // ( <-> ), CASE -> END
    std::vector<size_t> level_; // the "(" a token is directly inside, or None
    std::vector<std::pair<size_t, std::string>> limits_;  // LIMIT for a level's "("
    std::unordered_map<std::string, int> nextReferences_; // NEXTVAL references so far, by name
    std::optional<std::vector<std::string>> nextNames_;   // sequences whose NEXTVAL is taken
    size_t pos_ = 0; // the caller's text up to here is accounted for
    bool createTable_ = false;
};

} // namespace

SqliteText toSqliteText(std::string_view cp932) {
    return toSqliteTextFromUtf8(cp932::toUtf8(cp932));
}

SqliteText toSqliteTextFromUtf8(std::string callerUtf8) {
    SqliteText text;
    text.callerUtf8 = std::move(callerUtf8);
    text.utf8.reserve(text.callerUtf8.size() + 16);
    Rewriter(text.callerUtf8, text).run();
    return text;
}

int callerOffset(std::string_view cp932, const SqliteText& text, size_t utf8Offset) {
    return static_cast<int>(cp932::cp932OffsetOf(cp932, callerUtf8Offset(text, utf8Offset)));
}

size_t callerUtf8Offset(const SqliteText& text, size_t utf8Offset) {
    const auto& pieces = text.pieces;
    auto after = std::upper_bound(
        pieces.begin(), pieces.end(), utf8Offset,
        [](size_t offset, const SqliteText::Piece& piece) { return offset < piece.out; });
    size_t original = text.callerUtf8.size();
    if (after != pieces.begin()) {
        const SqliteText::Piece& piece = *(after - 1);
        original = piece.copied ? piece.in + (utf8Offset - piece.out) : piece.in;
    }
    return std::min(original, text.callerUtf8.size());
}

bool changesSchema(std::string_view sql) {
    for (const Token& t : sql::lexSql(sql)) {
        if (sql::isTrivia(t))
            continue;
        std::string_view word = sql.substr(t.start, t.length);
        return t.kind == TokenKind::Word && anyWord(word, {"CREATE", "ALTER", "DROP"});
    }
    return false;
}

size_t skipBlanksAndComments(std::string_view sql, size_t from) {
    if (from >= sql.size())
        return std::string_view::npos;
    for (const Token& t : sql::lexSql(sql.substr(from)))
        if (!sql::isTrivia(t))
            return from + t.start;
    return std::string_view::npos;
}

size_t findName(std::string_view sql, std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(dot + 1);
    if (name.empty())
        return std::string_view::npos;
    std::string upperName(name);
    for (char& c : upperName)
        c = cp932::upperAscii(c);
    // A quoted name is reported at its opening quote, so that the marked
    // token takes in the closing one too.
    for (const Token& t : sql::lexSql(sql)) {
        if (t.kind == TokenKind::Word && sameWord(sql.substr(t.start, t.length), upperName))
            return t.start;
        if (t.kind == TokenKind::QuotedName && t.length >= 2 &&
            sameWord(sql.substr(t.start + 1, t.length - 2), upperName))
            return t.start;
    }
    return std::string_view::npos;
}

} // namespace tarnwick::oracle::sqlite
