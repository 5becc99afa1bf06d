#include "CodeJoin.h"

namespace tarnwick::convert {

CodeJoin::CodeJoin(const CodeGenerator& like)
    : header_(like.header()), prefix_(like.linePrefix()), joint_(like.joint()),
      jointSize_(like.joint().size()) {}

const std::string& CodeJoin::lead() {
    if (codeOut_ && pending_.empty())
        return joint_;
    lead_ = codeOut_ ? joint_ : header_ + prefix_;
    lead_ += pending_;
    codeOut_ = true;
    pending_.clear();
    return lead_;
}

void CodeJoin::next(const CodeStretch& stretch) {
    // After code of its own the stretch's blank-line bytes are all there is
    // (lead() let go of the ones before).
    pending_ += stretch.generator().pendingBlankBytes();
}

void CodeJoin::finish(CodeStretch& stretch, tarnwick::ByteBuffer& out) {
    if (!stretch.wroteCode())
        stretch.generator().takeOver(codeOut_, codeOut_, pending_);
    stretch.generator().finish(out);
    codeOut_ = false;
    pending_.clear();
}

} // namespace tarnwick::convert
