#pragma once
// A write past the process's file-size limit fails as an error (EFBIG) that
// the writer reports, keeping the old file, instead of killing the process
// mid-save. Linux: SIGXFSZ ignored. Windows: nothing to do (there is no
// such limit or signal; a write past a disk quota fails as an error).
// Thread: once, early in main(), before other threads start.

namespace tarnwick::platform {

void failWritesPastFileSizeLimit();

} // namespace tarnwick::platform
