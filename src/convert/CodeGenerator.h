#pragma once
// Wraps bare SQL into program code that builds the same text in a string
// variable, one double-quoted literal per non-blank SQL line.
//
// Contract:
// - A text holding a double quote byte is refused (it is taken to be code
//   already); no SQL byte is ever escaped.
// - CR bytes are dropped wherever they stand; LF ends a line. A line whose
//   bytes are all <= 0x20 emits nothing and its bytes are kept for the
//   start of the next emitted line. An emitted line carries the collected
//   bytes with trailing bytes <= 0x20 removed and one blank added.
// - VisualBasic: header `V = ""`, lines `V = V & "L "`.
//   Cpp: header `V  = "";`, lines `V += "L ";`.
//   Ostrand: header `print( `, lines `\t"L ",`, and always a last element
//   without comma (holding only the blank when the text ends in a line end
//   or a blank line) followed by `);`. Ostrand ignores `variableName`.
// - `variableName` is used unchanged; every output line ends in CR LF.
// - CodeGenerator runs the conversion on a text handed over in pieces:
//   feeding the pieces in order and then calling finish() appends to `out`
//   exactly the bytes generateCode() gives for the whole text. Pieces may
//   be cut anywhere (between CR and LF, inside blanks, between the bytes of
//   a double-byte character) and may be empty. `out` (a std::string, or a
//   ByteBuffer, which grows without zero-filling) is only appended to,
//   never read, so the caller may write it away and clear it between calls.
//   Of a line cut by a piece only its bytes <= 0x20 at the cut are held
//   (a line of blanks, or the blanks at the end of a piece), so memory
//   does not grow with long lines of text. After finish() the object starts on a new text.
//   The refusal needs the whole text, so it stays with the caller:
//   refuses().
// - A text may also be converted in stretches side by side, each stretch
//   beginning just after an LF and fed to a generator of its own before the
//   code of the text before it is known (CodeStretch, CodeJoin): after
//   continueText() the generator takes the header as written, a line as
//   open and no blank line since, so its code, once it writes any, begins
//   with joint(), which the writer replaces by the lead the text before
//   calls for. At a line start, pendingBlankBytes() are the bytes (CRs
//   removed) of the blank lines since the last line it emitted. takeOver()
//   gives a generator that has written no code since continueText() the
//   state the text before left; its blank-line bytes follow those.
// Thread: generateCode() is a pure function, safe from any thread; a
// CodeGenerator is a plain value used by one thread at a time.
#include "ByteBuffer.h"
#include "Conversion.h"

#include <string>
#include <string_view>

namespace tarnwick::convert {

class OutputCursor;

enum class CodeStyle { VisualBasic, Cpp, Ostrand };

Conversion generateCode(CodeStyle style, std::string_view sql, std::string_view variableName);

class CodeGenerator {
public:
    CodeGenerator(CodeStyle style, std::string_view variableName);

    // Whether generateCode() refuses `sql`, the whole text, and with what.
    static bool refuses(std::string_view sql);
    const std::string& refusalMessage() const { return refusal_; }
    // Room for the code of `sqlBytes` bytes of SQL whose lines are at least
    // as long as the code around them; shorter lines need more.
    size_t outputSizeHint(size_t sqlBytes) const;

    // Whether a byte fed since the last finish() was a double quote: the
    // refusal found on the way, for a caller that converts while it looks
    // (and takes back what it wrote once this turns true).
    bool sawQuote() const { return sawQuote_; }

    void continueText();
    void takeOver(bool headerOut, bool lineOpen, std::string_view blankBytesBefore);
    const std::string& header() const { return header_; }
    const std::string& linePrefix() const { return linePrefix_; }
    const std::string& joint() const { return joint_; }
    const std::string& pendingBlankBytes() const { return pending_; }

    void feed(std::string_view chunk, std::string& out);
    void feed(std::string_view chunk, ByteBuffer& out);
    void finish(std::string& out);
    void finish(ByteBuffer& out);

private:
    void feedTo(std::string_view chunk, OutputCursor& out);
    void finishTo(OutputCursor& out);
    const char* wholeLines(const char* p, const char* end, OutputCursor& out);
    void line(std::string_view bytes, bool last, OutputCursor& out);
    void emitLine(std::string_view trimmed, OutputCursor& out);
    void holdPartial(std::string_view bytes, OutputCursor& out);
    void endStreamedLine(std::string_view rest, OutputCursor& out);

    // The pieces of text the style wraps around the SQL lines.
    std::string header_;
    std::string linePrefix_;  // before the collected line
    std::string lineSuffix_;  // after it, for every line but Ostrand's last
    std::string finalSuffix_; // Ostrand only: closes the last element, always written
    std::string joint_;       // one line's suffix and the next one's prefix
    // The prefix and the joint followed by LeadPadding bytes, so a short
    // one is copied with fixed-size moves.
    static constexpr size_t LeadPadding = 32;
    std::string paddedPrefix_;
    std::string paddedJoint_;
    std::string refusal_;

    void noteQuotes(const char* p, const char* end);

    bool sawQuote_ = false;
    bool started_ = false;   // the header is out
    bool open_ = false;      // a line is out whose suffix is not
    bool streaming_ = false; // the line a piece cut is going out as it comes
    std::string partial_;    // the line a piece cut, before its LF (streaming: its held
                             // trailing bytes)
    std::string pending_;    // bytes (CR removed) of blank lines since the last emitted line
    std::string collected_;  // a line's bytes without its CRs, when it has some inside
};

} // namespace tarnwick::convert
