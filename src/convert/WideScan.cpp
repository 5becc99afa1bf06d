// Compiled with AVX-512 enabled (see CMakeLists.txt): nothing here may be
// reached unless wide::available() said so, and nothing here is inline code
// shared with other files, which the linker could otherwise pick.
#include "WideScan.h"

#if defined(__AVX512BW__) && defined(__AVX512VBMI2__)
#include <cstdint>
#include <immintrin.h>

namespace tarnwick::convert::wide {

const bool builtWithAvx512 = true;

namespace {

// Bit i is the XOR of bits 0..i of `x`: set from a quote that opens a
// literal up to the byte before the quote that closes it.
std::uint64_t prefixXor(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

} // namespace

const char* extractBlocks(const char* p, const char* end, char*& o, bool& inString) {
    const __m512i quote = _mm512_set1_epi8('"');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i apostrophe = _mm512_set1_epi8('\'');
    const __m512i slash = _mm512_set1_epi8('/');
    std::uint64_t carry = inString ? ~std::uint64_t{0} : 0;
    char* out = o;
    while (end - p >= static_cast<std::ptrdiff_t>(BlockBytes)) {
        const __m512i bytes = _mm512_loadu_si512(p);
        const std::uint64_t quotes = _mm512_cmpeq_epi8_mask(bytes, quote);
        const std::uint64_t lineEnds =
            _mm512_cmpeq_epi8_mask(bytes, cr) | _mm512_cmpeq_epi8_mask(bytes, lf);
        const std::uint64_t marks =
            _mm512_cmpeq_epi8_mask(bytes, apostrophe) | _mm512_cmpeq_epi8_mask(bytes, slash);
        const std::uint64_t literal = prefixXor(quotes) ^ carry; // opening quotes included
        const std::uint64_t outside = ~literal & ~quotes;
        std::uint64_t keep = (literal & ~quotes) | (outside & lineEnds);
        const std::uint64_t stops = outside & marks;
        if (stops != 0) {
            const int at = __builtin_ctzll(stops);
            keep &= (std::uint64_t{1} << at) - 1;
            _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
            out += __builtin_popcountll(keep);
            o = out;
            inString = false;
            return p + at;
        }
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
        out += __builtin_popcountll(keep);
        carry = (literal >> 63) != 0 ? ~std::uint64_t{0} : 0;
        p += BlockBytes;
    }
    o = out;
    inString = carry != 0;
    return p;
}

} // namespace tarnwick::convert::wide

#else

namespace tarnwick::convert::wide {

const bool builtWithAvx512 = false;

// Built without AVX-512: available() is false, so this is never reached.
const char* extractBlocks(const char* p, const char*, char*&, bool&) {
    return p;
}

} // namespace tarnwick::convert::wide

#endif
