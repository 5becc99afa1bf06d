#pragma once
// Whole-file byte I/O for the shell's small files (settings, edit buffer).
//
// read() loads a regular file only. A FIFO, a device, a directory or a
// symlink to one of them is not read: it may block, or never end.
//
// write() leaves the target holding either its old bytes or the new ones,
// never a mix, unless the process is killed during the in-place fallback:
// - The bytes go to a temporary file beside the target, every write checked,
//   then synced to disk and closed (checked too); only then is it renamed
//   over the target, with the target's permission bits. Any failure removes
//   the temporary file and leaves the target as it was. A process killed at
//   any point leaves the target old or new (and maybe a stray ".NAME.*~"
//   temporary file).
// - Where no temporary file can be made beside an existing target (a
//   read-only directory holding a writable file), the target is overwritten
//   in place: see writeInPlace().
// A symlink to a regular file is written through: the file it names gets
// the bytes and the link stays.
//
// Errors are errno values in std::generic_category(); a target that exists
// but is not a regular file gives std::errc::invalid_argument.
//
// Windows (FileBytesWindows.cpp) keeps the same promises with its own calls:
// the temporary file is made with CREATE_NEW (never through a link at its
// name), given the target's attributes (hidden, system, archive: what the
// permission bits are on Linux; its access list is the folder's, as a new
// file's), written, FlushFileBuffers'd and closed, then put in the target's
// place by MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
// A link at the target is written through (its final path,
// GetFinalPathNameByHandleW); writePrivate() replaces a link itself. Windows
// cannot replace a file that another program holds open without
// FILE_SHARE_DELETE, nor a read-only one: then the in-place fallback runs,
// as it does where no temporary file can be made (and fails in turn on a
// read-only file or one held without FILE_SHARE_WRITE, leaving it as it
// was). Win32 errors are given as the nearest errno value; "mode 0600" is
// the private folder's inherited access list there.
// Thread: any; no shared state.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tarnwick::filebytes {

// None when the path is not a regular file or cannot be opened or read.
std::optional<std::string> read(const std::string& path);

// Empty on success; otherwise the error of the step that failed, and the
// target still holds its old bytes (or still does not exist).
std::error_code write(const std::string& path, std::string_view bytes);

// write() for a file private to the user, in a folder only the user can
// write: a new file of mode 0600 (O_EXCL, O_NOFOLLOW) replaces `path` by
// rename, whatever `path` was; a symlink there is replaced, never followed.
// No in-place fallback.
std::error_code writePrivate(const std::string& path, std::string_view bytes);

// The fallback of write() on its own, for a file that exists: reads the old
// bytes, writes the new ones over them from the start, cuts the file to the
// new length and syncs it. When a write, the cut or the sync fails, the old
// bytes are written back and the old length restored before it returns the
// error. This cannot be atomic: a process killed between the first write
// and the cut leaves new bytes followed by the old file's tail. The window
// is kept to those few calls, with the old bytes already in memory.
std::error_code writeInPlace(const std::string& path, std::string_view bytes);

} // namespace tarnwick::filebytes
