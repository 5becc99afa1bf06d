#include "TextEncodingUtf8.h"

#include "Cp932Utf8.h"

#include <cstring>

namespace tarnwick {
namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-16 -> UTF-8 without any escape rule: every unit as the character it
// is (a lone surrogate as '?').
void appendUtf8(std::string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = '?';
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// UTF-8 -> UTF-16 without any escape rule; each byte of a malformed
// sequence becomes '?'.
std::u16string fromUtf8ToUnits(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80                 ? 1
                   : b >= 0xC2 && b <= 0xDF ? 2
                   : b >= 0xE0 && b <= 0xEF ? 3
                   : b >= 0xF0 && b <= 0xF4 ? 4
                                            : 0;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            ok = isContinuation(s[i + k]);
            c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        ok = ok && !(n == 3 && c < 0x800) && !(n == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
             !(c >= 0xD800 && c < 0xE000);
        if (!ok) {
            out += u'?';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += n;
    }
    return out;
}

} // namespace

std::string toUtf8(const TextEncoding& encoding, std::string_view bytes) {
    switch (encoding.kind()) {
    case TextEncoding::Kind::ShiftJis:
        return cp932::toUtf8(bytes);
    case TextEncoding::Kind::Utf8:
        return std::string(bytes);
    default: {
        std::string out;
        out.reserve(bytes.size() + bytes.size() / 2);
        appendUtf8(out, encoding.decode(bytes));
        return out;
    }
    }
}

std::string fromUtf8(const TextEncoding& encoding, std::string_view utf8) {
    std::string out;
    appendFromUtf8(encoding, out, utf8);
    return out;
}

void appendFromUtf8(const TextEncoding& encoding, std::string& out, std::string_view utf8) {
    switch (encoding.kind()) {
    case TextEncoding::Kind::ShiftJis:
        cp932::appendCp932(out, utf8);
        return;
    case TextEncoding::Kind::Utf8:
        out.append(utf8);
        return;
    default:
        out += encoding.encode(fromUtf8ToUnits(utf8));
        return;
    }
}

size_t maxFromUtf8(const TextEncoding& encoding, size_t utf8Bytes) {
    return encoding.kind() == TextEncoding::Kind::EucJp ? utf8Bytes + utf8Bytes / 2 : utf8Bytes;
}

size_t writeFromUtf8(const TextEncoding& encoding, char* out, std::string_view utf8) {
    switch (encoding.kind()) {
    case TextEncoding::Kind::ShiftJis:
        return cp932::writeCp932(out, utf8);
    case TextEncoding::Kind::Utf8:
        if (!utf8.empty())
            std::memcpy(out, utf8.data(), utf8.size());
        return utf8.size();
    default: {
        std::string bytes = encoding.encode(fromUtf8ToUnits(utf8));
        if (!bytes.empty())
            std::memcpy(out, bytes.data(), bytes.size());
        return bytes.size();
    }
    }
}

size_t offsetFromUtf8(const TextEncoding& encoding, std::string_view bytes, size_t utf8Offset) {
    switch (encoding.kind()) {
    case TextEncoding::Kind::ShiftJis:
        return cp932::cp932OffsetOf(bytes, utf8Offset);
    case TextEncoding::Kind::Utf8: {
        if (utf8Offset >= bytes.size())
            return bytes.size();
        size_t at = utf8Offset;
        // Back to the first byte of the character (a valid one only).
        while (at > 0 && utf8Offset - at < 3 && isContinuation(bytes[at]))
            --at;
        if (at != utf8Offset && encoding.characterLength(bytes, at) <= utf8Offset - at)
            return utf8Offset; // a stray continuation byte starts its own
        return at;
    }
    default: {
        size_t utf8 = 0;
        std::string piece;
        for (size_t pos = 0; pos < bytes.size();) {
            size_t length = encoding.characterLength(bytes, pos);
            piece.clear();
            appendUtf8(piece, encoding.decode(bytes.substr(pos, length)));
            if (utf8Offset < utf8 + piece.size())
                return pos;
            utf8 += piece.size();
            pos += length;
        }
        return bytes.size();
    }
    }
}

} // namespace tarnwick
