#pragma once
// What the editor shows in colour: the lexical classes of SQL text (and of
// the program code the conversions make of it), read line by line by the
// rules the statement tools apply, so a colour shows what the tools will do
// with the text rather than what an ideal SQL lexer would.
//
// Contract:
// - colourSqlLine(line, state, runs): `line` is one line of CP932 bytes
//   without its line end; `state` is what the previous line left (0 at the
//   start of a text). Appends the line's coloured runs to `runs` in order,
//   not overlapping, each with an SqlColour as its kind (plain text gets no
//   run), and returns the state the next line starts in, always >= 0 and
//   below SqlLineStateCount.
// - colourSql(text): the same for a whole text, lines ended by CR (an LF is
//   a blank to it, as to the statement tools); run starts count from the
//   start of the text.
// - Comments, exactly as PrepareStatement and then BlankComments see them
//   (which is what IsSelectStatement and the reformatter read): the first
//   "--" of a line makes the rest of the line a comment wherever it stands,
//   in a literal or in a block comment too; "/*" outside that starts a block
//   comment closed by the first "*/" searched from its own "/" (so "/*/" is
//   whole), over any number of lines. Comment runs cover exactly the bytes
//   that BlankComments(PrepareStatement(text)) blanks.
// - Literals: a single quote outside comments opens a literal, a doubled
//   quote stays inside it, the next single quote closes it; it may run over
//   line ends. Since the tools know nothing of literals, a comment mark
//   inside one still starts a comment: the literal goes on after a block
//   comment closes, and after a "--" the next line still begins inside it.
// - Keywords: the reserved words of Oracle SQL and PL/SQL in any ASCII case,
//   as whole words. Numbers: digits with an optional fraction and exponent,
//   not part of a word. Bind variables: ":" and the word after it (":name",
//   ":1"; not ":="). Terminator: a line of only "/" (blanks and tabs around
//   it allowed) outside comments and literals, the line SQL*Plus runs its
//   buffer on.
// - Words: ASCII letters and digits, "_", "$", "#" and every byte of 0x80 or
//   more; a CP932 lead byte takes the byte after it into the same character
//   when that byte is 0x40 or more, so no double-byte character is split
//   and its trail byte is never read as a letter. Every byte these rules
//   look for otherwise (quotes, "-", "/", "*", ":", digits, CR, LF) lies
//   below 0x40: no trail byte of CP932, UTF-8 or EUC-JP is one of them.
// - Program code: a line holding a double-quoted literal that starts with
//   an assignment to a name ("v = ", "v += ", "v &= ", as the Visual Basic
//   and C++ code the conversions make), or a call "name(" (the Ostrand
//   form); a line that starts with a double quote, "&", "+" or ")" right
//   after a code line; any line inside a double-quoted literal left open by
//   one. Its code outside literals and its double quotes are Code, a "'" or
//   "//" outside a literal starts a comment to the line end (as the SQL
//   extraction reads them), and what stands inside the literals is coloured
//   as the SQL it extracts to, its state running from literal to literal
//   and line to line. Blank and comment lines keep the code context.
// Thread: pure functions, any thread.
#include "ColourRun.h"

#include <string_view>
#include <vector>

namespace tarnwick::oracle {

enum class SqlColour : unsigned char {
    Plain = 0,
    Keyword,
    Number,
    Literal,
    Comment,
    Bind,
    Terminator,
    Code,
};
inline constexpr int SqlColourCount = 8;
inline constexpr int SqlLineStateCount = 16;

int colourSqlLine(std::string_view line, int state, std::vector<ColourRun>& runs);
std::vector<ColourRun> colourSql(std::string_view text);

// Colours as 0xRRGGBB, indexed by SqlColour, for a white background: plain
// text stays black, the rest in muted tones.
const unsigned* sqlPalette();

bool isSqlKeyword(std::string_view word);

} // namespace tarnwick::oracle
