// Rewriter: DATE and TIMESTAMP literals, CAST, and the calls with a FROM of
// their own (TRIM, EXTRACT).
#include "Rewriter.h"

#include "DateFormat.h"
#include "DateMath.h"

namespace tarnwick::oracle::sqlite {

using sql::sameWord;

size_t Rewriter::emitDateLiteral(size_t k) {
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

// The first (or last) `word` directly inside the parentheses opened at
// `open`, not in parentheses within them; None when there is none.
size_t Rewriter::wordInCall(size_t open, std::string_view word, bool last) const {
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
size_t Rewriter::emitFromCall(size_t k) {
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
size_t Rewriter::emitCast(size_t k) {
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

} // namespace tarnwick::oracle::sqlite
