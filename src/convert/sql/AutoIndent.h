#pragma once
// The reformatter behind the history window's auto-indent option.
//
// Contract: AutoIndentSql(text) is BlankComments(text) of the statement
// preparation (comments, CR, LF and TAB blanked, with that pass's
// end-of-text rules: the last byte is never examined, so a text ending in
// CR LF ends in a blank and LF), followed by CR LF TAB after every comma.
// Nothing else changes: no case mapping, no blank removed or merged; a
// comma in a literal breaks the line like any other, one in a comment is
// gone with the comment. Works on CP932 bytes: none of the bytes it looks
// for can be the second byte of a double-byte character. "" gives "".
// Thread: pure function, any thread.
#include <string>
#include <string_view>

namespace tarnwick::dictionary {

std::string AutoIndentSql(std::string_view text);

} // namespace tarnwick::dictionary
