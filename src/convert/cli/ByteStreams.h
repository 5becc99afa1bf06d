#pragma once
// Whole-output writing on descriptors (DescriptorIo.h), bytes unchanged.
//
// Contract: each function returns 0 on success or the errno value of the
// failing call; EINTR is retried and short writes are continued.
// Thread: safe from any thread for distinct descriptors.
#include <string_view>

namespace tarnwick::convert::cli {

// Writes all of `bytes` to `fd`.
int writeAll(int fd, std::string_view bytes);

} // namespace tarnwick::convert::cli
