#pragma once
// Whole-file byte I/O for the shell's small files (settings, edit buffer).
// Writes go to a temporary file that replaces the old one only once complete,
// so a crash or a full disk never leaves a half-written file behind; where no
// temporary file can be made beside the target, the file is written in place.
// Thread: any.
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::filebytes {

// None when the file cannot be opened or read.
std::optional<std::string> read(const std::string& path);
// False when nothing could be written.
bool write(const std::string& path, std::string_view bytes);

} // namespace tarnwick::filebytes
