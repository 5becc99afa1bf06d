// The statement rewriter on any bytes, taken as a CP932 statement: it gives
// SQLite's text or refuses with RefusedStatement (no other exception, no
// crash, no hang) at an offset inside the statement; every offset of the
// text SQLite gets maps back into the caller's text; copied stretches are
// the caller's bytes, in order, never twice; the rewriting keeps the
// parentheses as balanced as the caller wrote them (unless the text ends in
// an unterminated literal, name or comment).
#include "Cp932Utf8.h"
#include "FuzzCheck.h"
#include "SqlLexer.h"
#include "StatementText.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tarnwick;
using namespace tarnwick::oracle::sqlite;
using tarnwick::fuzz::require;

namespace {

// Opened minus closed parentheses outside literals, comments and names.
long parenthesisBalance(std::string_view sql) {
    long balance = 0;
    for (const sql::Token& t : sql::lexSql(sql)) {
        if (t.kind != sql::TokenKind::Other || t.length != 1)
            continue;
        char c = sql[t.start];
        balance += c == '(' ? 1 : c == ')' ? -1 : 0;
    }
    return balance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view cp932(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = cp932::toUtf8(cp932);
    SqliteText text;
    try {
        text = toSqliteText(cp932);
    } catch (const RefusedStatement& refused) {
        require(refused.offset() <= utf8.size(), "a refusal's offset lies inside the statement");
        require(cp932::cp932OffsetOf(cp932, refused.offset()) <= cp932.size(),
                "a refusal's offset maps back into the caller's text");
        // (A message may quote the token, and so end early at a NUL byte.)
        std::string_view message = refused.what();
        require(std::any_of(message.begin(), message.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
                "a refusal is a Japanese message");
        return 0;
    }
    require(text.callerUtf8 == utf8, "the caller's text is kept as UTF-8");
    require(text.rewritten() || text.utf8 == utf8, "an unrewritten statement is the caller's");
    if (!text.sequenceStatement) {
        require(text.utf8.empty() || (!text.pieces.empty() && text.pieces.front().out == 0),
                "the pieces cover SQLite's text from its start");
        size_t copiedUpTo = 0;
        for (size_t k = 0; k < text.pieces.size(); ++k) {
            const SqliteText::Piece& piece = text.pieces[k];
            size_t end = k + 1 < text.pieces.size() ? text.pieces[k + 1].out : text.utf8.size();
            require(piece.out <= end, "the pieces are in the order of SQLite's text");
            require(piece.in <= utf8.size(), "a piece comes from inside the caller's text");
            if (!piece.copied)
                continue;
            require(piece.in >= copiedUpTo, "no stretch of the caller's text is copied twice");
            require(piece.in + (end - piece.out) <= utf8.size(),
                    "a copied piece lies inside the caller's text");
            require(std::string_view(text.utf8).substr(piece.out, end - piece.out) ==
                        std::string_view(utf8).substr(piece.in, end - piece.out),
                    "a copied piece is the caller's text");
            copiedUpTo = piece.in + (end - piece.out);
        }
        // An unterminated literal, name or comment at the end swallows
        // whatever the rewriter writes after its start: SQLite refuses
        // the text either way.
        auto closing = sql::lexSql(utf8 + "\n)");
        bool terminated = !closing.empty() && closing.back().kind == sql::TokenKind::Other;
        require(!terminated || parenthesisBalance(text.utf8) == parenthesisBalance(utf8),
                "the rewriting keeps the parentheses' balance");
    }
    // Every offset maps back inside (a sample, so that long inputs stay cheap).
    size_t step = text.utf8.size() / 64 + 1;
    for (size_t offset = 0; offset <= text.utf8.size(); offset += step) {
        require(callerUtf8Offset(text, offset) <= utf8.size(),
                "an offset of SQLite's text maps into the caller's UTF-8 text");
        int back = callerOffset(cp932, text, offset);
        require(back >= 0 && static_cast<size_t>(back) <= cp932.size(),
                "an offset of SQLite's text maps into the caller's CP932 text");
    }
    require(callerUtf8Offset(text, text.utf8.size()) <= utf8.size(),
            "the end of SQLite's text maps into the caller's text");
    for (const SequenceUse& use : text.sequenceUses)
        require(use.offset <= utf8.size(), "a sequence reference lies inside the statement");
    require(toSqliteText(cp932).utf8 == text.utf8, "the rewriting is the same every time");
    return 0;
}
