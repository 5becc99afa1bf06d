#pragma once
// The lexical rules of SQL text as the statement tools and the embedded
// engine read it: one pass that cuts a text into tokens that cover it
// without gaps.
//
// Contract:
// - Blank: a run of space, TAB, CR, LF, FF, VT.
// - Comment: "--" up to (not including) the next CR or LF or the end;
//   "/*" up to and including "*/", or to the end when unterminated.
// - String: '...' with '' standing for one quote; an unterminated literal
//   runs to the end.
// - QuotedName: "..." ("" for one quote), `...` and [...]; unterminated to
//   the end.
// - Number: digits with an optional fraction, or "." followed by digits,
//   then an optional exponent (E, sign, digits).
// - Word: a letter, "_" or a byte of 0x80 or above, then letters, digits,
//   "_", "$", "#" and bytes of 0x80 or above. Bytes of 0x80 and above are
//   word bytes, so multi-byte UTF-8 characters (Japanese names) stay whole.
//   The text is UTF-8 (or ASCII); CP932 is not read correctly, as its second
//   bytes may be ASCII.
// - Parameter: ":" followed by letters, digits or "_", or a lone "?".
// - Operator: "||", "<=", ">=", "<>", "!=", "^=", "==", "<<", ">>" or one of
//   + - * / % = < > | & ~ ! ^.
// - Other: any other single byte: ( ) , ; . and the rest.
// Thread: pure functions, any thread.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnwick::sql {

enum class TokenKind {
    Blank,
    Comment,
    String,
    QuotedName,
    Number,
    Word,
    Parameter,
    Operator,
    Other
};

// Offsets are 32-bit: a token list is a quarter the size of a 64-bit one,
// which counts on a statement of megabytes.
struct Token {
    TokenKind kind;
    std::uint32_t start;
    std::uint32_t length;
    std::size_t end() const { return std::size_t{start} + length; }
};

// Texts of 4 GiB and more are cut into tokens up to that size only.
std::vector<Token> lexSql(std::string_view text);

// Whether a token is a blank or a comment.
inline bool isTrivia(const Token& t) {
    return t.kind == TokenKind::Blank || t.kind == TokenKind::Comment;
}

// ASCII case-insensitive equality of `text` and an upper-case `word`.
bool sameWord(std::string_view text, std::string_view upperWord);

} // namespace tarnwick::sql
