#include "AutoIndent.h"

#include "StatementPreparation.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::dictionary {

namespace {

constexpr std::string_view Break = "\r\n\t";

size_t countCommas(std::string_view text) {
    size_t count = 0;
    size_t p = 0;
#if defined(__SSE2__)
    // Byte counters are summed before any can pass 255.
    const __m128i comma = _mm_set1_epi8(',');
    while (p + 16 <= text.size()) {
        __m128i counters = _mm_setzero_si128();
        for (int block = 0; block < 255 && p + 16 <= text.size(); ++block, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + p));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(v, comma));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; p < text.size(); ++p)
        count += text[p] == ',';
    return count;
}

// Writes `from` to `out`, every comma followed by the break; gives the end
// of what was written. `out` may lie in the same buffer before `from`, as
// long as `out` + 16 + 3 x (commas of `from`) <= `from`: then no store
// reaches a byte that is still to be read.
char* copyWithBreaks(std::string_view from, char* out) {
    const char* p = from.data();
    const char* const end = p + from.size();
#if defined(__SSE2__)
    // Whole 16-byte loads and stores; a load may reach 15 bytes past its
    // block, so blocks stop 32 bytes before the end. A store may write up
    // to 15 bytes past what it leaves written, which is at most up to the
    // first byte still to be read, and is overwritten later.
    const __m128i comma = _mm_set1_epi8(',');
    for (; end - p >= 32; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int commas = _mm_movemask_epi8(_mm_cmpeq_epi8(v, comma));
        if (commas == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            out += 16;
            continue;
        }
        int start = 0;
        for (; commas != 0; commas &= commas - 1) {
            const int at = __builtin_ctz(static_cast<unsigned>(commas));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + start)));
            out += at - start + 1;
            std::memcpy(out, Break.data(), Break.size());
            out += Break.size();
            start = at + 1;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + start)));
        out += 16 - start;
    }
#endif
    for (; p < end; ++p) {
        *out++ = *p;
        if (*p == ',') {
            std::memcpy(out, Break.data(), Break.size());
            out += Break.size();
        }
    }
    return out;
}

} // namespace

std::string AutoIndentSql(std::string_view text) {
    // One buffer: the text is cleaned at its end, then written with the
    // breaks from its start. Blanking removes commas, never adds them, so
    // the commas of the input bound the room the breaks need.
    const size_t gap = countCommas(text) * Break.size() + 16;
    std::string out;
    out.reserve(gap + text.size());
    out.append(gap, ' ');
    out.append(text);
    char* const cleaned = out.data() + gap;
    oracle::blankCommentsInPlace(cleaned, text.size());
    char* const end = copyWithBreaks(std::string_view(cleaned, text.size()), out.data());
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

} // namespace tarnwick::dictionary
