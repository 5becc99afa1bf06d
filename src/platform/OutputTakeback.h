#pragma once
// Output that a refusal can take back: what is written to it after the
// object was made can be removed again. Linux: the null device, or a regular
// file written at its end (as `>` and `>>` leave it), which takeBack() cuts
// back to its size. Windows: a disk file written at its end, cut back the
// same way (SetEndOfFile); the NUL device is not recognised, so output to it
// is treated like a pipe (the caller then checks before it writes).
// Anything else (a pipe, a terminal) cannot be taken back.
// Thread: the one that writes the output.
#include <cstdint>

namespace tarnwick::platform {

class OutputTakeback {
public:
    explicit OutputTakeback(int fd);
    bool possible() const { return possible_; }
    // Removes what was written since construction.
    void takeBack() const;

private:
    int fd_;
    bool possible_ = false;
    bool regular_ = false;
    std::int64_t size_ = 0;
};

} // namespace tarnwick::platform
