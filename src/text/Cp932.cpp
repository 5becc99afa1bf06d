#include "Cp932.h"

#include "Cp932Tables.h"

namespace tarnwick::cp932 {

using detail::NoMapping;
using detail::tables;

size_t decodeInto(std::string_view in, char16_t* out, bool joinCrLf) {
    size_t n = 0;
    detail::decodeCharacters(in, [&](char16_t unit, size_t at, size_t) {
        if (unit == u'\r' && joinCrLf && at + 1 < in.size() && in[at + 1] == '\n')
            return;
        out[n++] = unit;
    });
    return n;
}

std::u16string decode(std::string_view in) {
    std::u16string out;
    out.resize(in.size());
    out.resize(decodeInto(in, out.data(), false));
    return out;
}

namespace {

template <bool SplitLf> std::string encodeText(std::u16string_view in) {
    const detail::Tables& t = tables();
    std::string out;
    out.resize(in.size() * 2);
    char* o = out.data();
    // The escape of a lead byte just written: the next character must not
    // start with a byte that joins it (see codeAfterEscapedLead()).
    unsigned char escapedLead = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        unsigned char lead = escapedLead;
        escapedLead = 0;
        if (c < 0x80) {
            if (SplitLf && c == u'\n')
                *o++ = '\r';
            *o++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) {
            // A surrogate pair (or a stray half) is one unencodable character.
            if (c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000)
                ++i;
            *o++ = '?';
            continue;
        }
        std::uint16_t code = t.bytes[c];
        if (c >= EscapeBase && c <= EscapeBase + 0xFF) {
            if (isLeadByte(static_cast<unsigned char>(code)))
                escapedLead = static_cast<unsigned char>(code);
        } else if (lead != 0 && code != NoMapping) {
            code = detail::codeAfterEscapedLead(t, lead, c, code);
        }
        if (code == NoMapping) {
            *o++ = '?';
        } else if (code < 0x100) {
            *o++ = static_cast<char>(code);
        } else {
            *o++ = static_cast<char>(code >> 8);
            *o++ = static_cast<char>(code & 0xFF);
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

} // namespace

std::string encode(std::u16string_view in) {
    return encodeText<false>(in);
}

std::string encodeSplittingLf(std::u16string_view in) {
    return encodeText<true>(in);
}

bool roundTrips(char16_t c) {
    return c < 0x80 || tables().roundTrips[c];
}

bool isEscapedLeadByte(char16_t c) {
    return c >= EscapeBase && c <= EscapeBase + 0xFF && isLeadByte(c - EscapeBase);
}

std::u16string roundTrip(std::u16string_view text) {
    // An escaped lead byte joins the next character's first byte when that
    // is a trail byte: 81 then "A" reads back as 81 41, one character.
    for (char16_t c : text)
        if (!roundTrips(c) || isEscapedLeadByte(c))
            return decode(encode(text));
    return std::u16string(text);
}

int byteWidth(char16_t c) {
    if (c < 0x80)
        return 1;
    if (c >= 0xDC00 && c < 0xE000)
        return 0;
    if (c >= 0xD800 && c < 0xDC00)
        return 1;
    std::uint16_t code = tables().bytes[c];
    return code == NoMapping || code < 0x100 ? 1 : 2;
}

} // namespace tarnwick::cp932
