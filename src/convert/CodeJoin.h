#pragma once
// Puts out, in order, the code of a text's stretches converted side by
// side (CodeStretch), so that the bytes written are exactly those one
// generator gives for the whole text. It holds what the stretches before
// left for the next one: whether the header and a line are out, and the
// bytes of the blank lines since that line.
//
// Contract, for the stretches in their order:
// - before the first byte of a stretch's code is written, lead() gives the
//   bytes to write in place of its first joint().size() bytes (the header
//   if it is not out yet, the prefix or the joint, the blank-line bytes
//   held); called at most once per stretch, and only for one that wrote
//   code;
// - after a stretch that did not see the text's end, next(stretch) takes
//   over its blank-line bytes;
// - for the stretch that saw the text's end, finish(stretch, out) appends
//   the text's last code to `out`, which goes out as it is.
// The memory held is the blank-line bytes, as one generator holds them.
// Thread: a plain value used by one thread at a time (the writer).
#include "ByteBuffer.h"
#include "CodeStretch.h"

#include <string>

namespace tarnwick::convert {

class CodeJoin {
public:
    explicit CodeJoin(const CodeGenerator& like);

    const std::string& lead();
    size_t replacedBytes() const { return jointSize_; }
    void next(const CodeStretch& stretch);
    void finish(CodeStretch& stretch, tarnwick::ByteBuffer& out);

private:
    std::string header_;
    std::string prefix_;
    std::string joint_;
    size_t jointSize_ = 0;
    bool codeOut_ = false;
    std::string pending_;
    std::string lead_;
};

} // namespace tarnwick::convert
