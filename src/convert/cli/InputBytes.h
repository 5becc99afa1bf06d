#pragma once
// The input of the tool, handed out in pieces, once per pass, each pass from
// the start. A regular file is never mapped: every pass reads it with pread()
// from the offset it had when opened, into one reused buffer of PieceBytes,
// so its pages are never copied into fresh memory, and a file that shrinks or
// grows between passes merely yields fewer or more bytes. Anything else (a
// pipe, a terminal, a regular file that shows size 0 such as a /proc entry)
// can be read only once, so open() copies it, a piece at a time, into a
// scratch file (ScratchFile.h: unnamed, private, gone with the process) and
// the passes read that file like any other. Memory stays at one piece whatever the input's size;
// an endless input ends when the temporary file cannot grow (a full disk, a
// file-size limit) with that error.
//
// Contract: open() and openFile() return 0 on success or an errno value;
// failedStep() then tells whether reading the input or writing the
// temporary copy failed. open() does not take over `fd`, which must outlive
// the object. isSameFile() tells whether `fd` is the input itself (the same
// regular file), before any copy; where either file's identity cannot be
// told, it answers yes (FileIdentity.h).
// forEachPiece() calls `take` with each piece (at most PieceBytes, never
// empty) in order until the input ends or `take` returns false, and returns
// 0 or the errno of a failed read; a piece is valid only during its call.
// A pass over a regular file that reaches its end leaves the descriptor's
// offset there, as a reader of the whole input would.
// For readers side by side, after a successful open(): length() is the
// input's present length (0 when it cannot be told), readAt() reads at an
// offset from the input's start as pread() does (bytes read, 0 at the end,
// -1 with errno), and leaveOffsetAt() leaves the shared offset where a pass
// that reached the end at that offset leaves it.
// Thread: a plain owner object; not shared.
#include "ByteBuffer.h"
#include "FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tarnwick::convert::cli {

class InputBytes {
public:
    // Small enough that a piece and its output stay in the core's cache
    // between the read, the scan and the write of the output; on the
    // development VM this beats 1 MiB pieces by about a tenth.
    static constexpr size_t PieceBytes = size_t{256} << 10;
    // From this size on a file's piece buffer sits in a large page (see
    // ByteBuffer::reserveLargePages()): its 64 fresh 4 KiB pages would cost
    // more than clearing one 2 MiB page, which a small input does not make up.
    static constexpr uint64_t LargePagesFrom = 4 * PieceBytes;

    InputBytes() = default;
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    int open(int fd);
    int openFile(const std::string& path);

    int forEachPiece(const std::function<bool(std::string_view)>& take);

    uint64_t length() const;
    ssize_t readAt(uint64_t at, char* into, size_t size) const;
    void leaveOffsetAt(uint64_t at) const;

    enum class Step { Read, Spill };
    Step failedStep() const { return failedStep_; }
    bool isSameFile(int fd) const;

private:
    int readFilePieces(const std::function<bool(std::string_view)>& take);
    int spill(int fd);

    int fd_ = -1;
    bool ownsFd_ = false;
    uint64_t start_ = 0;
    ByteBuffer buffer_;
    Step failedStep_ = Step::Read;
    platform::FileIdentity identity_;
};

} // namespace tarnwick::convert::cli
