#pragma once
// The one rule the Oracle engine's statement scans share for what to step
// over: a single-quoted literal or double-quoted name (a doubled quote stays
// inside; the second byte of a double-byte character is never taken for a
// quote), a "--" comment to the end of its line, a "/* */" comment.
// Pure function. Thread: any.
#include "Cp932.h"

#include <string_view>

namespace tarnwick::oracle::oci {

// The position after the literal, quoted name or comment that starts at
// `i`, or `i` when none starts there (i < s.size()).
inline size_t skipLiteralOrComment(std::string_view s, size_t i) {
    const size_t n = s.size();
    const char b = s[i];
    if (b == '\'' || b == '"') {
        for (++i; i < n; ++i) {
            if (cp932::isLeadByte(static_cast<unsigned char>(s[i]))) {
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
