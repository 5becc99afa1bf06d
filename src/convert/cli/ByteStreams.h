#pragma once
// Whole-input reading and whole-output writing on POSIX file descriptors,
// in large blocks, bytes unchanged.
//
// Contract: each function returns 0 on success or the errno value of the
// failing call; EINTR is retried and short writes are continued.
// Thread: safe from any thread for distinct descriptors.
#include "ByteBuffer.h"

#include <string_view>

namespace tarnwick::convert::cli {

// Appends everything `fd` yields until end of file to `out`.
int readAll(int fd, ByteBuffer& out);
// Writes all of `bytes` to `fd`.
int writeAll(int fd, std::string_view bytes);

} // namespace tarnwick::convert::cli
