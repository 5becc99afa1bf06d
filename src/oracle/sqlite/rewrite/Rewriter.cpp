// The rewriter's pass over a statement, its word table, and what one item
// (a token or a construct starting at it) becomes (Rewriter.h).
#include "Rewriter.h"

#include "ExactNumber.h"
#include "SequenceStatement.h"

#include <algorithm>

namespace tarnwick::oracle::sqlite {

using sql::sameWord;

// The table is built once, on first use. Both lists hold CONNECT, START, PRIOR, CREATE, MINUS and
// ORDER, which |= gives both flags.
unsigned Rewriter::wordFlags(std::string_view w) {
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
    // A word longer than the buffer is in neither list, so it has no flags.
    if (w.size() > sizeof upper)
        return 0;
    // Only ASCII a–z are folded; other bytes are kept as they are.
    for (size_t k = 0; k < w.size(); ++k)
        upper[k] = w[k] >= 'a' && w[k] <= 'z' ? static_cast<char>(w[k] - 'a' + 'A') : w[k];
    auto found = table.find(std::string_view(upper, w.size()));
    return found == table.end() ? 0 : found->second;
}

bool Rewriter::isClauseWord(std::string_view w) {
    return wordFlags(w) & ClauseWord;
}

bool Rewriter::anyWord(std::string_view w, std::initializer_list<std::string_view> words) {
    for (std::string_view k : words)
        if (sameWord(w, k))
            return true;
    return false;
}

// Trivia is dropped so that neighbour indices (k + 1, k − 1) skip blanks and comments. match_
// pairs each "(" with its ")" and each CASE with its END. level_ gives each token the index of its
// innermost open "(", or None.
Rewriter::Rewriter(std::string_view in, SqliteText& out)
    : in_(in), out_(out), tokens_(sql::lexSql(in)) {
    std::erase_if(tokens_, sql::isTrivia);
    match_.assign(tokens_.size(), None);
    level_.assign(tokens_.size(), None);
    std::vector<size_t> open;
    std::vector<std::pair<size_t, size_t>> cases; // (depth, CASE token)
    for (size_t k = 0; k < tokens_.size(); ++k) {
        level_[k] = open.empty() ? None : open.back();
        if (is(k, "(")) {
            // The nesting limit also bounds the recursion of emitSequence and emitItem over
            // parentheses.
            if (open.size() == MaxNesting)
                refuse(k, std::to_string(MaxNesting) + " 段を超える括弧の入れ子");
            open.push_back(k);
        } else if (is(k, ")") && !open.empty()) {
            match_[open.back()] = k;
            match_[k] = open.back();
            open.pop_back();
            // A CASE left open inside the closed parentheses is dropped, so an END outside cannot
            // pair with it.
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

void Rewriter::run() {
    // A sequence statement is copied unchanged, with its parsed form attached to the output.
    if (auto sequence = readSequenceStatement(in_, tokens_)) {
        out_.sequenceStatement = std::move(sequence);
        copyTo(in_.size());
        return;
    }
    createTable_ = createsTable();
    size_t end = tokens_.size();
    // A final ";" is left out of the emitted tokens, so the top-level writeLimit goes before it;
    // copyTo then writes the ";".
    if (end > 0 && is(end - 1, ";"))
        --end;
    emitSequence(0, end);
    writeLimit(None, end);
    copyTo(in_.size());
}

// Tries an arithmetic chain at each token first, then a single item.
void Rewriter::emitSequence(size_t begin, size_t end) {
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

// One token, or a construct starting at it; the index after it.
size_t Rewriter::emitItem(size_t k, size_t end) {
    const Token& t = tokens_[k];
    if (t.kind == TokenKind::String) {
        // A two-character string is '' and becomes NULL, as Oracle reads the empty string.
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
        // An unmatched "(" or one closing past end is copied alone; what follows is handled as
        // separate items.
        if (close == None || close >= end) {
            copyTo(t.end());
            return k + 1;
        }
        if (close == k + 2 && is(k + 1, "+"))
            refuse(k, "(+) による外部結合 (LEFT JOIN で書いてください)");
        copyTo(t.end());
        emitSequence(k + 1, close);
        // The parenthesised part gets its own writeLimit before its ")", as run does for the whole
        // statement with None.
        writeLimit(k, close);
        copyTo(tokens_[close].end());
        return close + 1;
    }
    // A name followed by "." and not preceded by one starts a dotted name, which emitSequenceValue
    // may take; None lets the other checks run.
    if ((t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName) && is(k + 1, ".") &&
        !(k > 0 && is(k - 1, "."))) {
        size_t next = emitSequenceValue(k);
        if (next != None)
            return next;
    }
    // When the "-" is a sign, the number is also checked with it, since the negated value may fit
    // where the bare digits do not.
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
    // Only SpecialWord words reach the checks below; all others are copied.
    if (!(wordFlags(w) & SpecialWord)) {
        copyTo(t.end());
        return k + 1;
    }
    // After a dot a word is a member name and is copied. NEXTVAL or CURRVAL reaches here only when
    // emitSequenceValue did not take the name before the dot, so it is refused at that name.
    bool afterDot = k > 0 && is(k - 1, ".");
    if (afterDot) {
        if (anyWord(w, {"NEXTVAL", "CURRVAL"}))
            refuse(k >= 2 ? k - 2 : k, "この形の順序の参照 (順序名.NEXTVAL の形にしてください)");
        copyTo(t.end());
        return k + 1;
    }
    if (isKind(k + 1, TokenKind::String) && anyWord(w, {"DATE", "TIMESTAMP"}))
        return emitDateLiteral(k);
    // N'…' counts only when the quote touches the N. The N is skipped and the string handled as
    // any other.
    if (isKind(k + 1, TokenKind::String) && sameWord(w, "N") && tokens_[k + 1].start == t.end()) {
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
    // CAST after a dot is a member name, not the call.
    if (sameWord(w, "CAST") && is(k + 1, "(") && match_[k + 1] != None && match_[k + 1] < end &&
        !(k > 0 && is(k - 1, ".")))
        return emitCast(k);
    if (anyWord(w, {"TRIM", "EXTRACT"}) && is(k + 1, "(") && match_[k + 1] != None &&
        match_[k + 1] < end) {
        // With no FROM inside the call, TRIM or EXTRACT is copied as a plain word and its
        // parentheses are handled as the next item.
        size_t next = emitFromCall(k);
        if (next != None)
            return next;
    }
    copyTo(t.end());
    return k + 1;
}

} // namespace tarnwick::oracle::sqlite
