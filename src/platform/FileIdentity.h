#pragma once
// Which file a descriptor writes or reads, so that a tool can refuse to
// write into the file it reads (`tarnwick-convert vb f >> f` never ends).
//
// Linux: a regular file is (st_dev, st_ino). Windows: a disk file is (volume
// serial number, file index) from GetFileInformationByHandle. Anything that
// is no regular file (a pipe, a terminal or console, a device, a closed
// descriptor) is NotAFile and is the same as nothing. A file whose identity
// cannot be read is Unknown, and mightBeSame() answers yes for it: a
// refusal that cannot be settled refuses.
// Thread: any.
#include <cstdint>

namespace tarnwick::platform {

struct FileIdentity {
    enum class Kind { NotAFile, File, Unknown };
    Kind kind = Kind::NotAFile;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

FileIdentity identityOf(int fd);

// True when both are files and the same one, or either is Unknown while the
// other is not NotAFile.
bool mightBeSame(const FileIdentity& a, const FileIdentity& b);

} // namespace tarnwick::platform
