#include "CodeStretch.h"

#include "ByteScan.h"

namespace tarnwick::convert {

CodeStretch::CodeStretch(CodeStyle style, std::string_view variableName)
    : generator_(style, variableName) {}

void CodeStretch::start(uint64_t from, uint64_t to) {
    generator_.continueText();
    length_ = to == NoEnd ? NoEnd : to - from;
    at_ = 0;
    began_ = from == 0;
    ended_ = false;
    textEnded_ = false;
    wroteCode_ = false;
}

size_t CodeStretch::feed(std::string_view bytes, tarnwick::ByteBuffer& out) {
    if (ended_)
        return 0;
    const char* const data = bytes.data();
    const char* p = data;
    const char* const end = p + bytes.size();
    if (!began_) {
        // The bytes up to the first LF end the stretch before.
        const char* lf = scan::find<'\n'>(p, end);
        if (lf == end) {
            at_ += bytes.size();
            return bytes.size();
        }
        p = lf + 1;
        began_ = true;
        if (length_ != NoEnd && at_ + static_cast<uint64_t>(lf - data) >= length_) {
            // No LF in the nominal range: the stretch is empty.
            ended_ = true;
            at_ += static_cast<uint64_t>(p - data);
            return static_cast<size_t>(p - data);
        }
    }
    if (length_ != NoEnd && at_ + bytes.size() > length_) {
        // The stretch ends with the first LF at or after its nominal end,
        // which lies at or past p (a first LF past it leaves the stretch
        // empty, above).
        const char* lf = scan::find<'\n'>(at_ < length_ ? data + (length_ - at_) : data, end);
        if (lf != end) {
            convert({p, static_cast<size_t>(lf + 1 - p)}, out);
            ended_ = true;
            at_ += static_cast<uint64_t>(lf + 1 - data);
            return static_cast<size_t>(lf + 1 - data);
        }
    }
    convert({p, static_cast<size_t>(end - p)}, out);
    at_ += bytes.size();
    return bytes.size();
}

void CodeStretch::convert(std::string_view bytes, tarnwick::ByteBuffer& out) {
    const size_t before = out.size();
    generator_.feed(bytes, out);
    if (out.size() != before)
        wroteCode_ = true;
}

} // namespace tarnwick::convert
