/*
 * Converts the caller's text to UTF-8, lets Rewriter fill a SqliteText from it, and maps offsets
 * in the rewritten text back through its pieces. The other functions scan the lexer's tokens of a
 * statement. Pieces are searched by their `out` offsets, so they must lie in ascending order of
 * `out`.
 */
#include "StatementText.h"

#include "Cp932Bytes.h"
#include "Cp932Utf8.h"
#include "Rewriter.h"

#include <algorithm>

namespace tarnwick::oracle::sqlite {

using sql::sameWord;
using sql::Token;
using sql::TokenKind;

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

// Two steps: the UTF-8 offset first goes back to callerUtf8, and then to the matching CP932 byte.
int callerOffset(std::string_view cp932, const SqliteText& text, size_t utf8Offset) {
    return static_cast<int>(cp932::cp932OffsetOf(cp932, callerUtf8Offset(text, utf8Offset)));
}

size_t callerUtf8Offset(const SqliteText& text, size_t utf8Offset) {
    const auto& pieces = text.pieces;
    // Finds the first piece that starts after the offset, so the piece before it holds the offset.
    // Take pieces {0,0,copied}, {10,8,written} and {25,12,copied}. Offset 12 gives 8, the start of
    // the construct. Offset 30 gives 12 + (30 - 25) = 17.
    auto after = std::upper_bound(
        pieces.begin(), pieces.end(), utf8Offset,
        [](size_t offset, const SqliteText::Piece& piece) { return offset < piece.out; });
    // An offset before the first piece, or in text with no pieces, maps to the end of the caller's
    // text.
    size_t original = text.callerUtf8.size();
    if (after != pieces.begin()) {
        const SqliteText::Piece& piece = *(after - 1);
        original = piece.copied ? piece.in + (utf8Offset - piece.out) : piece.in;
    }
    // Clamped, so that a copied piece running past the caller's text never yields an offset beyond
    // its end.
    return std::min(original, text.callerUtf8.size());
}

bool changesSchema(std::string_view sql) {
    for (const Token& t : sql::lexSql(sql)) {
        if (sql::isTrivia(t))
            continue;
        std::string_view word = sql.substr(t.start, t.length);
        // Only the first token that is not trivia decides; the loop returns there.
        return t.kind == TokenKind::Word && Rewriter::anyWord(word, {"CREATE", "ALTER", "DROP"});
    }
    return false;
}

size_t skipBlanksAndComments(std::string_view sql, size_t from) {
    if (from >= sql.size())
        return std::string_view::npos;
    // Tokens of the substring start at 0, so `from` is added back.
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
        // Words are compared against the upper-cased name with sameWord. For a quoted name the
        // text between its quotes is compared as written, so a doubled quote inside stays doubled.
        if (t.kind == TokenKind::Word && sameWord(sql.substr(t.start, t.length), upperName))
            return t.start;
        if (t.kind == TokenKind::QuotedName && t.length >= 2 &&
            sameWord(sql.substr(t.start + 1, t.length - 2), upperName))
            return t.start;
    }
    return std::string_view::npos;
}

} // namespace tarnwick::oracle::sqlite
