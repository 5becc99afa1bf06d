#pragma once
// A scratch file: private to this process, gone when its descriptor closes
// or the process ends, however it ends; never a file another process can
// open or find left behind.
//
// Linux: an unnamed file (O_TMPFILE, mode 0600) in $TMPDIR or /tmp; where
// the file system has no unnamed files, a mkostemp() file unlinked at once.
// Windows: a file in the user's temporary folder (GetTempPathW, private by
// its inherited access list) opened with FILE_FLAG_DELETE_ON_CLOSE and no
// sharing: while it lives it has a name, but no other open of it succeeds,
// and the system deletes it when the last handle closes, which a killed
// process's handles also do.
//
// Contract: openScratchFile() returns a read-write descriptor (for
// DescriptorIo.h) or -1 with errno; `folder` receives the folder it tried,
// for messages. `namePrefix` starts the file's passing name.
// discardRange() gives the disk space of a range back where the system can
// (Linux: a punched hole); elsewhere the space goes with the file.
// Thread: any.
#include <cstdint>
#include <string>

namespace tarnwick::platform {

int openScratchFile(const std::string& namePrefix, std::string& folder);

void discardRange(int fd, std::uint64_t offset, std::uint64_t length);

} // namespace tarnwick::platform
