#pragma once
// One stretch of a text converted to code by a generator of its own, so
// that several threads can convert a text's stretches side by side and a
// writer (CodeJoin) can put their code out in order, as one generator
// would for the whole text.
//
// Contract: start(from, to) sets out on the stretch between two nominal
// offsets of the text: it begins at offset 0 when `from` is 0, else just
// after the first LF at or after `from`; it ends just after the first LF
// at or after `to` (NoEnd: at the text's end). The stretches of the
// nominal cuts 0 < c1 < c2 < ... therefore follow each other without gap
// or overlap, and each begins at a line start, so a cut never falls
// between CR and LF, inside blanks or inside a double-byte character as
// far as the conversion is concerned. A stretch may be empty (no LF in its
// nominal range).
// feed() takes the text's next bytes from `from` on, in pieces of any
// size, appends code to `out` (which the caller may write away and clear
// between calls) and returns how many bytes it took: all of them, unless
// the stretch ended among them. textEnded() tells the stretch that the
// text has no more bytes. Its code, if any, begins with the generator's
// joint() (see CodeGenerator::continueText()); wroteCode() tells whether
// it wrote any, sawQuote() whether a byte it converted was a double quote
// (the bytes it skips before its beginning belong to the stretch before).
// Thread: a plain value used by one thread at a time.
#include "ByteBuffer.h"
#include "CodeGenerator.h"

#include <cstdint>
#include <string_view>

namespace tarnwick::convert {

class CodeStretch {
public:
    static constexpr uint64_t NoEnd = UINT64_MAX;

    CodeStretch(CodeStyle style, std::string_view variableName);

    void start(uint64_t from, uint64_t to);
    size_t feed(std::string_view bytes, tarnwick::ByteBuffer& out);
    void textEnded() { textEnded_ = true; }

    bool began() const { return began_; }
    bool ended() const { return ended_; }
    bool sawTextEnd() const { return textEnded_; }
    bool wroteCode() const { return wroteCode_; }
    bool sawQuote() const { return generator_.sawQuote(); }

    CodeGenerator& generator() { return generator_; }
    const CodeGenerator& generator() const { return generator_; }

private:
    void convert(std::string_view bytes, tarnwick::ByteBuffer& out);

    CodeGenerator generator_;
    uint64_t length_ = NoEnd; // the nominal length, to - from
    uint64_t at_ = 0;         // bytes taken since `from`
    bool began_ = false;
    bool ended_ = false;
    bool textEnded_ = false;
    bool wroteCode_ = false;
};

} // namespace tarnwick::convert
