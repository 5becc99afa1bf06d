/*
 * On Linux a path's bytes pass both ways unchanged, with no conversion.
 */
#include "NativePath.h"

namespace tarnwick::platform {

std::filesystem::path toPath(const std::string& path) {
    return std::filesystem::path(path);
}

std::string fromPath(const std::filesystem::path& path) {
    return path.native();
}

} // namespace tarnwick::platform
