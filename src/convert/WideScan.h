#pragma once
// The extraction scan over whole 64-byte blocks with AVX-512 (byte compares
// into bit masks, the literal state carried by a prefix XOR of the quote
// mask, the kept bytes packed with one compress), where the processor has
// it; SqlExtractor falls back to its byte-stop scan elsewhere and for what
// a block cannot settle.
//
// Contract of extractBlocks(): scans [p, end) from outside a literal, or
// inside one when `inString`, 64 bytes at a time while at least 64 are
// left; writes the bytes extraction keeps (literal bytes but the quotes,
// CR and LF outside literals) at `o` and moves `o` past them; may write up
// to BlockBytes bytes beyond what it moves `o` over. Stops at the first
// apostrophe or slash outside a literal (a comment may start there; the
// byte is not consumed and `inString` is then false) or where fewer than
// BlockBytes bytes are left, and returns that position with `inString`
// set to the state there. Call it only when available() is true: the file
// was built with AVX-512 (not on Windows, whose GCC does not align the
// stack for AVX-512 spills) and the processor has it.
// Thread: pure functions.
#include <cstddef>

namespace tarnwick::convert::wide {

inline constexpr std::size_t BlockBytes = 64;

// True when WideScan.cpp was compiled with AVX-512 (a constant, so nothing
// of that file runs to find out).
extern const bool builtWithAvx512;

inline bool available() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (!builtWithAvx512)
        return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
#else
    return false;
#endif
}

const char* extractBlocks(const char* p, const char* end, char*& o, bool& inString);

} // namespace tarnwick::convert::wide
