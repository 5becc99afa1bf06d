#pragma once
// What a path names, links followed (as opening it would): a regular file,
// a folder, something else (a device, a pipe), nothing, or unknown with the
// errno value of why (a loop of links, a folder on the way that cannot be
// searched or is no folder). Linux: stat(2). Windows: the object opened for
// its attributes only (FILE_FLAG_BACKUP_SEMANTICS, so folders too); a path
// through a file that is no folder is Missing there, as Windows says.
// Thread: any.
#include <string>

namespace tarnwick::platform {

struct PathKind {
    enum class Kind { Regular, Directory, Other, Missing, Unknown };
    Kind kind = Kind::Missing;
    int error = 0; // for Unknown
};

PathKind kindOfPath(const std::string& path);

} // namespace tarnwick::platform
