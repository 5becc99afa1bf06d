#pragma once
// Result of a code conversion: either the converted bytes or a refusal.
//
// Contract: when `refused` is false, `text` holds the output bytes (CP932,
// CR LF line ends, exactly as the conversion built them). When `refused` is
// true, the input was left alone and `text` holds the message to show the
// user, in UTF-8.
// Thread: a plain value; no shared state.
#include <string>

namespace tarnwick::convert {

struct Conversion {
    bool refused = false;
    std::string text; // the output bytes; when refused: the refusal message, UTF-8
};

} // namespace tarnwick::convert
