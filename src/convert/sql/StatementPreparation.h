#pragma once
// The byte passes a statement goes through before it reaches the server.
//
// Contract (all of them work on CP932 bytes and know nothing of literals,
// quoted identifiers or terminators; the bytes they look for all lie below
// 0x40 and so are never the second byte of a double-byte character):
// - PrepareStatement(text): the one-line statement that is sent. Every byte
//   of a "--" comment (up to, not including, the next CR, or to the end of
//   the text; a lone LF does not end it) and every CR and LF becomes a
//   blank; every other byte stays, block comments and a final ";" or "/"
//   included. The result has the length of the text, so an offset into the
//   one is the same offset into the other.
// - BlankComments(text): a copy of the same length in which "--" comments
//   (up to the line break that ends them), "/*" comments with their "*/",
//   and every CR, LF and TAB are blanks. Its end-of-text rules are kept
//   exactly: the last byte is never looked at as a start, so a final CR, LF
//   or TAB stays; a "--" comment that runs to the end keeps its last two
//   bytes; an unterminated "/*" comment keeps its last two bytes; the search
//   for "*/" starts at the "/" of "/*", so "/*/" is a whole comment.
//   blankCommentsInPlace(bytes, size) is the same pass on a caller's buffer.
// - IsSelectStatement(statement): true exactly when, after BlankComments and
//   with leading bytes of value 0x20 or below removed, the first six bytes
//   are "SELECT" in any ASCII case. "SELECTED" counts; "(SELECT", "WITH"
//   and fewer than six remaining bytes do not.
// - The comment marks, as both passes (and the editor's colouring) find
//   them: lineCommentStart(text, from) is the first "--" at or after
//   `from`; lineCommentEnd(text, start) the CR that ends the comment
//   starting there (text.size() when none follows); blockCommentClose(text,
//   open) the "*/" that closes the "/*" at `open`, searched from `open`
//   itself; npos where there is none.
// Thread: pure functions, any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::oracle {

std::string PrepareStatement(std::string_view text);
std::string BlankComments(std::string_view text);
void blankCommentsInPlace(char* bytes, std::size_t size);
bool IsSelectStatement(std::string_view statement);

std::size_t lineCommentStart(std::string_view text, std::size_t from);
std::size_t lineCommentEnd(std::string_view text, std::size_t start);
std::size_t blockCommentClose(std::string_view text, std::size_t open);

} // namespace tarnwick::oracle
