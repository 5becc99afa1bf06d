#pragma once
// A run of bytes of one line that a syntax colouring shows in one colour:
// `start` and `length` count bytes from the start of the line; `kind`
// numbers the colour in the colouring's own palette (0 is plain text).
// Thread: a plain value, any thread.
#include <cstddef>

namespace tarnwick {

struct ColourRun {
    std::size_t start = 0;
    std::size_t length = 0;
    unsigned char kind = 0;

    friend bool operator==(const ColourRun&, const ColourRun&) = default;
};

} // namespace tarnwick
