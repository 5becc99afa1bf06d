#pragma once
// The one rule the Oracle engine's statement scans share for what to step
// over: a single-quoted literal or double-quoted name (a doubled quote stays
// inside; the second byte of a double-byte character is never taken for a
// quote), a "--" comment to the end of its line, a "/* */" comment.
// `shiftJis`: the text is Shift-JIS, whose second bytes may be ASCII; in
// UTF-8, EUC-JP and the single-byte sets no byte of a character that is not
// ASCII is, so the scans step byte by byte there.
// Pure function. Thread: any.
#include "Cp932.h"

#include <string_view>

namespace tarnwick::oracle::oci {

// Whether byte `b` starts a character of two bytes whose second may be ASCII.
inline bool takesNextByte(unsigned char b, bool shiftJis) {
    return shiftJis && cp932::isLeadByte(b);
}

// The position after the literal, quoted name or comment that starts at
// `i`, or `i` when none starts there (i < s.size()).
inline size_t skipLiteralOrComment(std::string_view s, size_t i, bool shiftJis = true) {
    const size_t n = s.size();
    const char b = s[i];
    if (b == '\'' || b == '"') {
        for (++i; i < n; ++i) {
            if (takesNextByte(static_cast<unsigned char>(s[i]), shiftJis)) {
                ++i;
                continue;
            }
            if (s[i] == b) {
                if (i + 1 < n && s[i + 1] == b) {
                    ++i;
                    continue;
                }
                break;
            }
        }
        return i + 1;
    }
    if (b == '-' && i + 1 < n && s[i + 1] == '-') {
        const size_t end = s.find('\n', i);
        return end == std::string_view::npos ? n : end + 1;
    }
    if (b == '/' && i + 1 < n && s[i + 1] == '*') {
        const size_t end = s.find("*/", i + 2);
        return end == std::string_view::npos ? n : end + 2;
    }
    return i;
}

} // namespace tarnwick::oracle::oci
