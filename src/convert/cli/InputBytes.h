#pragma once
// The whole input of the tool, taken from a file descriptor or a path.
// A regular file is mapped read-only, so its bytes are neither copied nor
// given fresh memory; anything else (a pipe, a terminal, a file that shows
// size 0 such as a /proc entry) is read in large blocks into a ByteBuffer.
//
// Contract: load() and loadFile() return 0 on success or an errno value;
// view() stays valid while the object lives. A mapped file that another
// process shortens while it is mapped makes reading past its new end fault
// (SIGBUS), as with any mapping.
// Thread: a plain owner object; not shared.
#include "ByteBuffer.h"

#include <string>
#include <string_view>

namespace tarnwick::convert::cli {

class InputBytes {
public:
    InputBytes() = default;
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    int load(int fd);
    int loadFile(const std::string& path);

    std::string_view view() const;

private:
    void* mapping_ = nullptr;
    size_t mappedSize_ = 0;
    ByteBuffer buffer_;
};

} // namespace tarnwick::convert::cli
