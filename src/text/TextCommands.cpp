#include "TextCommands.h"

#include "Cp932Bytes.h"

#include <algorithm>

namespace tarnwick::textcommands {
namespace {

// In UTF-8, EUC-JP and the single-byte sets every byte that reads as an
// ASCII letter is one.
template <char From, char To> std::string convertEveryLetter(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= From && c <= From + 25)
            c = static_cast<char>(c - From + To);
    return out;
}

struct Region {
    size_t begin, end;
};

Region regionOf(std::string_view text, size_t selStart, size_t selLength) {
    if (selLength == 0)
        return {0, text.size()};
    size_t begin = std::min(selStart, text.size());
    return {begin, begin + std::min(text.size() - begin, selLength)};
}

bool startsLine(std::string_view text, size_t pos) {
    return pos == 0 || text[pos - 1] == '\n';
}

} // namespace

std::string toUpper(std::string_view text, const TextEncoding& encoding) {
    return encoding.kind() == TextEncoding::Kind::ShiftJis ? cp932::upperAscii(text)
                                                           : convertEveryLetter<'a', 'A'>(text);
}

std::string toLower(std::string_view text, const TextEncoding& encoding) {
    return encoding.kind() == TextEncoding::Kind::ShiftJis ? cp932::lowerAscii(text)
                                                           : convertEveryLetter<'A', 'a'>(text);
}

std::string indent(std::string_view text, size_t selStart, size_t selLength) {
    Region r = regionOf(text, selStart, selLength);
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 1);
    out.append(text.substr(0, r.begin));
    if (startsLine(text, r.begin))
        out += '\t';
    for (size_t i = r.begin; i < r.end; ++i) {
        out += text[i];
        if (text[i] == '\n')
            out += '\t';
    }
    out.append(text.substr(r.end));
    return out;
}

std::string unindent(std::string_view text, size_t selStart, size_t selLength) {
    Region r = regionOf(text, selStart, selLength);
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, r.begin));
    size_t i = r.begin;
    if (startsLine(text, r.begin) && i < r.end && text[i] == '\t')
        ++i;
    for (; i < r.end; ++i) {
        out += text[i];
        if (text[i] == '\n' && i + 1 < r.end && text[i + 1] == '\t')
            ++i;
    }
    out.append(text.substr(r.end));
    return out;
}

} // namespace tarnwick::textcommands
