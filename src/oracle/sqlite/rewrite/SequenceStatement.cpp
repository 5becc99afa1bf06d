/*
 * Reads a CREATE, ALTER or DROP SEQUENCE statement from its lexer tokens into a SequenceStatement.
 * It returns nullopt when the tokens start no such statement, and throws RefusedStatement, with
 * the offset of the token at fault, for anything it cannot take. Reader walks the tokens once with
 * a cursor k_, bounded by end_, which leaves out a trailing ";". name() and number() consume their
 * tokens and move the cursor on. oracleName gives the stored form of a name, and
 * parseSequenceNumber and sequenceNumberText convert between digits and SequenceNumber.
 */
#include "SequenceStatement.h"

#include "Cp932Bytes.h"
#include "RefusedStatement.h"
#include "SqlLexer.h"

namespace tarnwick::oracle::sqlite {
namespace {

using sql::sameWord;
using sql::Token;
using sql::TokenKind;

// Counts significant digits only, so leading zeros never count toward the limit.
constexpr size_t MaxDigits = 28;

class Reader {
public:
    Reader(std::string_view text, const std::vector<Token>& tokens)
        : text_(text), tokens_(tokens) {}

    // The first word picks the kind, and SEQUENCE must come second. DROP takes the name alone.
    // CREATE and ALTER take options in any order, each at most once.
    std::optional<SequenceStatement> read() {
        SequenceStatement out;
        end_ = tokens_.size();
        if (end_ > 0 && isText(end_ - 1, ";"))
            --end_;
        if (isWord(0, "CREATE"))
            out.kind = SequenceStatement::Kind::Create;
        else if (isWord(0, "ALTER"))
            out.kind = SequenceStatement::Kind::Alter;
        else if (isWord(0, "DROP"))
            out.kind = SequenceStatement::Kind::Drop;
        else
            return std::nullopt;
        if (!isWord(1, "SEQUENCE"))
            return std::nullopt;
        k_ = 2;
        out.nameOffset = offset(k_);
        out.name = name();
        // A "." after the first name makes that name the owner, and the name after the dot becomes
        // the sequence.
        if (isText(k_, ".")) {
            ++k_;
            out.owner = std::move(out.name);
            out.name = name();
        }
        if (out.kind == SequenceStatement::Kind::Drop) {
            if (k_ < end_)
                fail(k_, "順序を削除する DROP SEQUENCE の後ろに余分な語句があります。");
            return out;
        }
        SequenceOptions& o = out.options;
        while (k_ < end_) {
            size_t at = k_;
            if (isWord(k_, "START") && isWord(k_ + 1, "WITH")) {
                // START WITH is read for CREATE only; ALTER refuses it before reading its value.
                if (out.kind == SequenceStatement::Kind::Alter)
                    fail(at, "順序の開始番号は変更できません（ORA-02283: cannot alter starting "
                             "sequence number）。");
                k_ += 2;
                once(o.start.has_value(), at);
                o.start = number("START WITH");
            } else if (isWord(k_, "INCREMENT") && isWord(k_ + 1, "BY")) {
                k_ += 2;
                once(o.increment.has_value(), at);
                o.increment = number("INCREMENT BY");
            } else if (isWord(k_, "MINVALUE") || isWord(k_, "NOMINVALUE")) {
                // MINVALUE and NOMINVALUE share one check, so giving both, in either order, is
                // refused as a duplicate.
                once(o.minValue || o.noMinValue, at);
                // k_++ steps past the option word before number() reads the value that follows it.
                if (isWord(k_++, "MINVALUE"))
                    o.minValue = number("MINVALUE");
                else
                    o.noMinValue = true;
            } else if (isWord(k_, "MAXVALUE") || isWord(k_, "NOMAXVALUE")) {
                once(o.maxValue || o.noMaxValue, at);
                if (isWord(k_++, "MAXVALUE"))
                    o.maxValue = number("MAXVALUE");
                else
                    o.noMaxValue = true;
            } else if (isWord(k_, "CYCLE") || isWord(k_, "NOCYCLE")) {
                once(o.cycle.has_value(), at);
                o.cycle = isWord(k_++, "CYCLE");
            } else if (isWord(k_, "ORDER") || isWord(k_, "NOORDER")) {
                once(o.order.has_value(), at);
                o.order = isWord(k_++, "ORDER");
            } else if (isWord(k_, "CACHE") || isWord(k_, "NOCACHE")) {
                once(o.cache.has_value(), at);
                if (isWord(k_++, "CACHE")) {
                    o.cache = number("CACHE");
                    if (*o.cache <= 1)
                        fail(at, "順序の CACHE に指定する数は 2 以上にしてください（ORA-04010: the "
                                 "number of values to CACHE must be greater than 1）。");
                } else {
                    // NOCACHE is stored as 0, which the check above keeps apart from any given
                    // CACHE value, since those must be at least 2.
                    o.cache = 0;
                }
            } else {
                fail(at,
                     "組み込みエンジンは順序の指定 " + std::string(word(at)) + " を扱えません。");
            }
        }
        // Reaching here with no option means ALTER named only the sequence. The offset points at
        // the token after the name, which may be the ";".
        if (out.kind == SequenceStatement::Kind::Alter && !o.any())
            fail(
                k_ < tokens_.size() ? k_ : 0,
                "順序を変更する ALTER SEQUENCE に指定がありません（ORA-02286: no options specified "
                "for ALTER SEQUENCE）。");
        return out;
    }

private:
    bool isWord(size_t k, std::string_view upper) const {
        return k < end_ && tokens_[k].kind == TokenKind::Word && sameWord(word(k), upper);
    }
    bool isText(size_t k, std::string_view s) const {
        // Matches any non-word token and is bounded by all tokens, not end_, so read() can still
        // see the trailing ";".
        return k < tokens_.size() && tokens_[k].kind != TokenKind::Word && word(k) == s;
    }
    std::string_view word(size_t k) const {
        return text_.substr(tokens_[k].start, tokens_[k].length);
    }
    size_t offset(size_t k) const { return k < tokens_.size() ? tokens_[k].start : text_.size(); }

    [[noreturn]] void fail(size_t k, const std::string& message) const {
        throw RefusedStatement(message, offset(k));
    }

    void once(bool given, size_t at) const {
        if (given)
            fail(at, "順序の指定 " + std::string(word(at)) + " が重複しているか、矛盾しています。");
    }

    // A name is a Word or QuotedName token, stored in the form oracleName gives it.
    std::string name() {
        if (k_ >= end_ ||
            (tokens_[k_].kind != TokenKind::Word && tokens_[k_].kind != TokenKind::QuotedName))
            fail(k_, "順序の名前がありません。");
        std::string out = oracleName(word(k_), tokens_[k_].kind);
        ++k_;
        return out;
    }

    SequenceNumber number(std::string_view option) {
        size_t at = k_;
        bool negative = false;
        // The sign is a token of its own; "+" is consumed but leaves the value positive.
        if (isText(k_, "-") || isText(k_, "+"))
            negative = word(k_++) == "-";
        if (k_ >= end_ || tokens_[k_].kind != TokenKind::Number)
            fail(at, "順序の " + std::string(option) + " の後ろに整数がありません。");
        std::string_view digits = word(k_++);
        auto value = parseSequenceNumber(digits);
        if (!value)
            fail(at, std::string(option) +
                         " には整数を指定してください（ORA-04001: sequence "
                         "parameter " +
                         std::string(option) + " must be an integer）。");
        // For digits "00012", significant is 3, and 5 - 3 = 2 digits are counted against
        // MaxDigits.
        size_t significant = digits.find_first_not_of('0');
        if (significant != std::string_view::npos && digits.size() - significant > MaxDigits)
            fail(at, std::string(option) +
                         " の値が28桁を超えています（ORA-04003: sequence "
                         "parameter " +
                         std::string(option) + " exceeds maximum size allowed (28 digits)）。");
        return negative ? -*value : *value;
    }

    std::string_view text_;
    const std::vector<Token>& tokens_;
    size_t end_ = 0;
    size_t k_ = 0;
};

} // namespace

// Digits are built from the least significant one upward. A negative n is negated as -(n+1)+1 in
// unsigned __int128, so the most negative value is never negated as a signed number. For example,
// n = -120 gives 119 + 1 = 120, and the result is "-120".
std::string sequenceNumberText(SequenceNumber n) {
    if (n == 0)
        return "0";
    bool negative = n < 0;
    unsigned __int128 u =
        negative ? static_cast<unsigned __int128>(-(n + 1)) + 1 : static_cast<unsigned __int128>(n);
    std::string out;
    while (u > 0) {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
        u /= 10;
    }
    return negative ? "-" + out : out;
}

// Accepts an optional sign and then 1 to 38 characters, each 0-9. For example, "+42" gives 42,
// while "4a", "-" and "" give nullopt.
std::optional<SequenceNumber> parseSequenceNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 38)
        return std::nullopt;
    SequenceNumber n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
}

// Unquoted words, and any text shorter than 2 characters, are uppercased in ASCII. A quoted name
// keeps its case and loses its outer quotes, and each doubled quote is kept once. For example,
// "a""b" becomes a"b: at index 2 the pair is seen, one quote is written and index 3 is skipped.
std::string oracleName(std::string_view tokenText, sql::TokenKind kind) {
    if (kind != TokenKind::QuotedName || tokenText.size() < 2)
        return cp932::upperAscii(tokenText);
    std::string out;
    char quote = tokenText.front();
    for (size_t k = 1; k + 1 < tokenText.size(); ++k) {
        out += tokenText[k];
        if (tokenText[k] == quote && tokenText[k + 1] == quote)
            ++k;
    }
    return out;
}

std::optional<SequenceStatement> readSequenceStatement(std::string_view utf8,
                                                       const std::vector<sql::Token>& tokens) {
    return Reader(utf8, tokens).read();
}

} // namespace tarnwick::oracle::sqlite
