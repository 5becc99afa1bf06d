#pragma once
// Reduces program code that builds a statement from double-quoted string
// literals (Visual Basic, C++ or Ostrand style) to the bare SQL text.
//
// Contract:
// - A text without any double quote byte (the empty text included) is
//   refused: it is taken to be bare SQL already.
// - Otherwise the bytes inside literals (quotes themselves excluded) and
//   every CR and LF outside them are kept, everything else is dropped. A
//   doubled quote inside a literal flips the literal state twice and so
//   vanishes; a literal left open runs on over line ends.
// - Outside a literal an apostrophe or "//" starts a comment that runs to
//   the next CR or LF. The scan then skips the whole run of CR and LF bytes
//   there and resumes at the run's last two bytes (its only byte for a run
//   of one), so a comment line and the blank lines after it leave one CR LF.
//   A comment with no line end after it ends the scan.
// - Works on bytes: none of the bytes it looks for (0x22 0x27 0x2F 0x0D
//   0x0A) can be part of a double-byte CP932 character.
// - SqlExtractor runs the scan on a text handed over in pieces: feeding
//   the pieces in order and then calling finish() appends to `out` exactly
//   the bytes extractSql() gives for the whole text. Pieces may be cut
//   anywhere (inside a literal, a comment mark, a CR LF, a double-byte
//   character) and may be empty. `out` (a std::string, or a ByteBuffer,
//   which grows without zero-filling) is only appended to, never read, so
//   the caller may write it away and clear it between calls. After finish()
//   the object starts on a new text. The refusal needs the whole text, so
//   it stays with the caller: refuses().
// Thread: extractSql() is a pure function, safe from any thread; an
// SqlExtractor is a plain value used by one thread at a time.
#include "ByteBuffer.h"
#include "Conversion.h"

#include <string>
#include <string_view>

namespace tarnwick::convert {

Conversion extractSql(std::string_view code);

class SqlExtractor {
public:
    // Whether extractSql() refuses `code`, the whole text, and with what.
    static bool refuses(std::string_view code);
    static const char* refusalMessage();

    void feed(std::string_view chunk, std::string& out);
    void feed(std::string_view chunk, ByteBuffer& out);
    void finish(std::string& out);
    void finish(ByteBuffer& out);

private:
    enum class State : unsigned char {
        Code,       // outside a literal
        Literal,    // inside a literal
        Slash,      // outside, the piece ended in a '/' that may start "//"
        Comment,    // in a comment, before its line end
        LineEndRun, // in the run of CR and LF bytes after a comment
    };

    // `o` has room for the piece and scan::VectorBytes more.
    char* feedInto(const char* p, const char* end, char* o);
    const char* scanCode(const char* p, const char* end, char*& o);
    const char* takeLineEndRun(const char* p, const char* end);
    char* endLineEndRun(char* o);
    char* finishInto(char* o);

    State state_ = State::Code;
    // The last two bytes of the line-end run so far; runLength_ of them
    // (at most 2) are valid, at the end of runTail_.
    char runTail_[2] = {};
    unsigned char runLength_ = 0;
};

} // namespace tarnwick::convert
