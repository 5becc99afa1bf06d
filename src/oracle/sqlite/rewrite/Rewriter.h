#pragma once
// The rewriter behind toSqliteText() (StatementText.h, whose contract it
// carries out): one pass over the statement's tokens without trivia, copying
// the caller's text and writing what SQLite must read instead. The pass, its
// word table and the dispatch of one item are in Rewriter.cpp; each family
// of rules in a file of its own: ArithmeticRewrite.cpp (+ - * / ||),
// RownumRewrite.cpp (ROWNUM), SequenceRewrite.cpp (NEXTVAL, CURRVAL),
// LiteralRewrite.cpp (date literals, CAST, TRIM and EXTRACT),
// OrderByRewrite.cpp (NULLS FIRST/LAST).
// Used by the rewrite room only. Thread: one object per statement, any thread.
#include "RefusedStatement.h"
#include "SqlLexer.h"
#include "SqliteText.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwick::oracle::sqlite {

class Rewriter {
public:
    using Token = sql::Token;
    using TokenKind = sql::TokenKind;
    static constexpr size_t None = static_cast<size_t>(-1);

    // The deepest nesting the rewriter follows: parentheses within
    // parentheses, and operators in one arithmetic chain (each becomes a call
    // around the ones before it). It recurses once per level, so an unbounded
    // depth would end the program on its stack; SQLite's own parser gives up
    // far sooner ("parser stack overflow"), so no statement it could run is
    // refused here.
    static constexpr size_t MaxNesting = 1000;
    // Words the rewriter looks at: those that start or end a clause (never an
    // operand), and those it rewrites or refuses. One table lookup per word
    // keeps a statement without them nearly as cheap as copying it.
    enum WordFlag : unsigned { ClauseWord = 1, SpecialWord = 2 };
    static unsigned wordFlags(std::string_view w);
    static bool isClauseWord(std::string_view w);
    static bool anyWord(std::string_view w, std::initializer_list<std::string_view> words);

    Rewriter(std::string_view in, SqliteText& out);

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

    void run();

    // The LIMIT a ROWNUM condition of the level opened at `open` asks for,
    // written before the token `before`.
    void writeLimit(size_t open, size_t before);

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
    size_t emitRownum(size_t k);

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
               sql::sameWord(text(k), upperWord);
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
    size_t operandEnd(size_t k, size_t end) const;

    static bool isArithmetic(std::string_view op) {
        return op == "+" || op == "-" || op == "*" || op == "/" || op == "||";
    }

    // Operands [begin, end) of a chain and the operator between each pair.
    struct Chain {
        std::vector<std::pair<size_t, size_t>> operands;
        std::vector<size_t> operators;
    };

    void emitSequence(size_t begin, size_t end);

    // Emits the arithmetic chain at k when it has operators to rewrite;
    // the index after it, or None when there is none.
    size_t emitExpression(size_t k, size_t end);

    void emitAdditive(const Chain& c, size_t lo, size_t hi);

    void emitMultiplicative(const Chain& c, size_t lo, size_t hi);

    // An operand as an argument of a rewritten operator: what stood before
    // it (the operator, blanks) is not written.
    void emitOperand(size_t b, size_t e);

    // One token, or a construct starting at it; the index after it.
    size_t emitItem(size_t k, size_t end);

    // Whether the number at k follows a "-" that is a sign, not a subtraction.
    bool unaryMinus(size_t k) const;

    bool isName(size_t k) const;

    // [owner.]name.NEXTVAL or [owner.]name.CURRVAL at k: a call of
    // ora_nextval(name, reference number) or ora_currval(name); None when
    // k starts no such reference.
    size_t emitSequenceValue(size_t k);

    // Whether k stands in a WHERE, GROUP BY, HAVING, ORDER BY, ON or CONNECT
    // BY clause of its own query level, where Oracle allows no sequence.
    bool placedInCondition(size_t k) const;

    size_t emitDateLiteral(size_t k);

    // ORDER BY keys up to the end of the clause, each with its NULLS order.
    size_t emitOrderBy(size_t k, size_t end);

    // The first (or last) `word` directly inside the parentheses opened at
    // `open`, not in parentheses within them; None when there is none.
    size_t wordInCall(size_t open, std::string_view word, bool last) const;

    // TRIM(... FROM s) and EXTRACT(field FROM d); None when the call has no
    // FROM of its own.
    size_t emitFromCall(size_t k);

    // CAST(e AS type) as Oracle converts: to text as TO_CHAR(e) does (a
    // length checked, CHAR padded: ora_fit_text, ColumnRules.h), to a
    // number as TO_NUMBER(e) (rounded to the scale of NUMBER(p,s) and of the
    // integer types). SQLite's own CAST would write .5 as "0.5" and read a
    // date as its year. Other types are refused.
    size_t emitCast(size_t k);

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

} // namespace tarnwick::oracle::sqlite
