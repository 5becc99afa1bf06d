#pragma once
// From failWritesPastSizeLimit() on, a write past the process's file-size
// limit fails with an error (EFBIG), which the writer handles, instead of
// ending the process (Linux: SIGXFSZ is ignored, unless someone installed a
// handler, which returns and lets the write fail as well). Windows has no
// such limit and no such signal: nothing to do.
// Thread: process-wide; call it from any thread, early.
namespace tarnwick::platform {

void failWritesPastSizeLimit();

} // namespace tarnwick::platform
