#include "StatementPreparation.h"

#include "Cp932Bytes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::oracle {

namespace {

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool isBlanked(char c) {
    return c == '\r' || c == '\n' || c == '\t';
}

// Blanks CR, LF and TAB in s[p, end) up to the first "-" or "/" and gives
// that byte's position (end when there is none). Only at such a byte can a
// comment start; everywhere else the cleaning pass does no more than this.
size_t blankBreaksUpToMark(char* s, size_t p, size_t end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i minus = _mm_set1_epi8('-');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i blank = _mm_set1_epi8(' ');
    for (; p + 16 <= end; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const __m128i breaks = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, tab));
        const int marks =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, minus), _mm_cmpeq_epi8(v, slash)));
        if (marks != 0) {
            const int k = __builtin_ctz(static_cast<unsigned>(marks));
            for (int bits = _mm_movemask_epi8(breaks) & ((1 << k) - 1); bits != 0; bits &= bits - 1)
                s[p + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)))] = ' ';
            return p + static_cast<size_t>(k);
        }
        if (_mm_movemask_epi8(breaks) != 0)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(s + p),
                _mm_or_si128(_mm_andnot_si128(breaks, v), _mm_and_si128(breaks, blank)));
    }
#endif
    for (; p < end; ++p) {
        if (s[p] == '-' || s[p] == '/')
            return p;
        if (isBlanked(s[p]))
            s[p] = ' ';
    }
    return end;
}

} // namespace

std::size_t lineCommentStart(std::string_view text, std::size_t from) {
    return text.find("--", from);
}

std::size_t lineCommentEnd(std::string_view text, std::size_t start) {
    // Only CR ends a line comment, a lone LF does not.
    const std::size_t cr = text.find('\r', start);
    return cr == std::string_view::npos ? text.size() : cr;
}

std::size_t blockCommentClose(std::string_view text, std::size_t open) {
    return text.find("*/", open);
}

std::string PrepareStatement(std::string_view text) {
    std::string statement(text);
    char* const s = statement.data();
    const size_t n = statement.size();
    size_t i = 0;
    while (i < n) {
        const size_t comment = std::min(lineCommentStart(text, i), n);
        for (; i < comment; ++i)
            if (isLineBreak(s[i]))
                s[i] = ' ';
        if (i == n)
            break;
        // The comment's CR is blanked with the next stretch.
        const size_t end = lineCommentEnd(text, i);
        std::memset(s + i, ' ', end - i);
        i = end;
    }
    return statement;
}

std::string BlankComments(std::string_view text) {
    std::string copy(text);
    blankCommentsInPlace(copy.data(), copy.size());
    return copy;
}

void blankCommentsInPlace(char* s, size_t n) {
    // p runs over every byte but the last; p + 1 < n holds inside the loop.
    size_t p = 0;
    while (p + 1 < n) {
        p = blankBreaksUpToMark(s, p, n - 1);
        if (p + 1 >= n)
            break;
        if (s[p] == '-' && s[p + 1] == '-') {
            // Up to the line break; at the end of the text the last two
            // bytes stay.
            const char* const stop = s + n - 2;
            const char* q = s + p;
            while (q < stop && !isLineBreak(*q))
                ++q;
            const size_t end = static_cast<size_t>(q - s);
            std::memset(s + p, ' ', end - p);
            p = end;
        }
        if (s[p] == '/' && s[p + 1] == '*') {
            // The close is searched from the opening "/" on; unterminated,
            // the comment's last two bytes stay.
            const size_t close = blockCommentClose(std::string_view(s, n), p);
            if (close == std::string_view::npos) {
                std::memset(s + p, ' ', n - 2 - p);
                p = n - 2;
            } else {
                std::memset(s + p, ' ', close + 2 - p);
                p = close; // on the blanked "*"
            }
        }
        if (isBlanked(s[p]))
            s[p] = ' ';
        ++p;
    }
}

bool IsSelectStatement(std::string_view statement) {
    // Upper-casing first would not move a comment mark, so comparing the
    // six bytes without regard to ASCII case gives the same answer.
    const std::string cleaned = BlankComments(statement);
    const auto start = std::find_if(cleaned.begin(), cleaned.end(),
                                    [](char c) { return static_cast<unsigned char>(c) > 0x20; });
    const std::string_view rest(cleaned.data() + (start - cleaned.begin()),
                                static_cast<size_t>(cleaned.end() - start));
    if (rest.size() < 6)
        return false;
    constexpr std::string_view Select = "SELECT";
    for (size_t k = 0; k < Select.size(); ++k) {
        if (cp932::upperAscii(rest[k]) != Select[k])
            return false;
    }
    return true;
}

} // namespace tarnwick::oracle
