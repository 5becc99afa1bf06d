#pragma once
// Vector scans over byte text for the conversions: find the first of a few
// byte values, or copy bytes until one of them. With SSE2 (every x86-64)
// sixteen bytes are tested at a time, else one.
//
// Contract: every function looks at [p, end) only and returns the first
// position in it holding one of the bytes asked for, or `end`. The copying
// ones copy the bytes before that position to `o` and move `o` past them;
// they may write up to VectorBytes bytes more at `o` than they move it by,
// so the caller gives room for (end - p) + VectorBytes bytes.
// Thread: pure functions.
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::convert::scan {

inline constexpr std::size_t VectorBytes = 16;

#if defined(__SSE2__)
// Which of the 16 bytes at `p` equal one of `stops` (a bit per byte).
template <char... Stops> inline unsigned matches(__m128i bytes) {
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Stops)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

template <char... Stops> inline bool isStop(char c) {
    return ((c == Stops) || ...);
}

// First byte in [p, end) equal to one of `Stops`.
template <char... Stops> inline const char* find(const char* p, const char* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const unsigned hits =
            matches<Stops...>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (hits != 0)
            return p + __builtin_ctz(hits);
    }
#endif
    while (p < end && !isStop<Stops...>(*p))
        ++p;
    return p;
}

// Copies [p, first stop) to `o`; returns the first stop or `end`.
template <char... Stops> inline const char* copyUntil(const char* p, const char* end, char*& o) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16, o += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
        const unsigned hits = matches<Stops...>(bytes);
        if (hits != 0) {
            const int n = __builtin_ctz(hits);
            o += n;
            return p + n;
        }
    }
#endif
    while (p < end && !isStop<Stops...>(*p))
        *o++ = *p++;
    return p;
}

} // namespace tarnwick::convert::scan
