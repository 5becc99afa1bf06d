/*
 * Classifies a path with stat(2), so links are followed.
 */
#include "PathKind.h"

#include <cerrno>
#include <sys/stat.h>

namespace tarnwick::platform {

PathKind kindOfPath(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? PathKind{} : PathKind{PathKind::Kind::Unknown, errno};
    if (S_ISDIR(st.st_mode))
        return {PathKind::Kind::Directory};
    return {S_ISREG(st.st_mode) ? PathKind::Kind::Regular : PathKind::Kind::Other};
}

} // namespace tarnwick::platform
