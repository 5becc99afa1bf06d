#include "SqlExtraction.h"

#include <array>
#include <cstring>

namespace tarnwick::convert {
namespace {

constexpr const char* AlreadySqlMessage = "既にSQLのみの可能性があります";

// Bytes that matter outside a literal: the quote, the two comment starters
// and the line-end bytes. Everything else there is dropped.
constexpr std::array<bool, 256> makeOutsideStops() {
    std::array<bool, 256> stops{};
    for (unsigned char c : {'"', '\'', '/', '\r', '\n'})
        stops[c] = true;
    return stops;
}
constexpr std::array<bool, 256> OutsideStops = makeOutsideStops();

bool isLineEndByte(char c) {
    return c == '\r' || c == '\n';
}

// Position after a comment starting at `p`: the last two bytes of the CR/LF
// run that ends the comment line (its only byte for a run of one), or
// nullptr when no line end follows and the comment runs to the end.
const char* skipComment(const char* p, const char* end) {
    const char* runStart = p;
    while (runStart < end && !isLineEndByte(*runStart))
        ++runStart;
    if (runStart == end)
        return nullptr;
    const char* runEnd = runStart;
    while (runEnd < end && isLineEndByte(*runEnd))
        ++runEnd;
    return runEnd - runStart >= 2 ? runEnd - 2 : runStart;
}

} // namespace

Conversion extractSql(std::string_view code) {
    if (code.find('"') == std::string_view::npos)
        return {true, AlreadySqlMessage};

    Conversion result;
    std::string& out = result.text;
    out.reserve(code.size());

    const char* p = code.data();
    const char* const end = p + code.size();
    bool inString = false;
    while (p < end) {
        if (inString) {
            // Inside a literal every byte but the quote survives, line ends
            // and comment marks included.
            const void* quote = std::memchr(p, '"', static_cast<size_t>(end - p));
            if (!quote) {
                out.append(p, end);
                break;
            }
            const char* q = static_cast<const char*>(quote);
            out.append(p, q);
            inString = false;
            p = q + 1;
            continue;
        }
        while (p < end && !OutsideStops[static_cast<unsigned char>(*p)])
            ++p;
        if (p == end)
            break;
        switch (*p) {
        case '"':
            inString = true;
            ++p;
            break;
        case '\r':
        case '\n':
            out.push_back(*p);
            ++p;
            break;
        case '/':
            if (p + 1 == end || p[1] != '/') {
                ++p;
                break;
            }
            [[fallthrough]];
        default: // apostrophe or "//": a comment
            p = skipComment(p, end);
            if (!p)
                return result;
            break;
        }
    }
    return result;
}

} // namespace tarnwick::convert
