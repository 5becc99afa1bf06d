#include "Cp932Utf8.h"

#include "Cp932Tables.h"

#include <cstdint>
#include <cstring>

namespace tarnwick::cp932 {
namespace {

// UTF-8 bytes of a decoded unit: decode() gives no surrogates.
size_t utf8Width(char16_t unit) {
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

} // namespace

std::string toUtf8(std::string_view cp932) {
    size_t ascii = 0;
    while (ascii < cp932.size() && static_cast<unsigned char>(cp932[ascii]) < 0x80)
        ++ascii;
    if (ascii == cp932.size())
        return std::string(cp932);
    std::string out(cp932.substr(0, ascii));
    out.reserve(cp932.size() + cp932.size() / 2);
    // ASCII bytes never start a double-byte character, so decoding from the
    // first other byte on splits the text as decoding all of it does.
    detail::decodeCharacters(cp932.substr(ascii), [&](char16_t u, size_t, size_t) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    });
    return out;
}

std::string toCp932(std::string_view utf8) {
    std::string out;
    appendCp932(out, utf8);
    return out;
}

void appendCp932(std::string& out, std::string_view utf8) {
    size_t base = out.size();
    out.resize(base + utf8.size());
    out.resize(base + writeCp932(out.data() + base, utf8));
}

size_t writeCp932(char* out, std::string_view utf8) {
    char* o = out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    const std::uint16_t* table = nullptr;
    while (p < end) {
        if (*p < 0x80) {
            // Eight ASCII bytes at a time where they come in runs.
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080ull)
                    break;
                std::memcpy(o, p, 8);
                o += 8;
                p += 8;
            }
            while (p < end && *p < 0x80)
                *o++ = static_cast<char>(*p++);
            continue;
        }
        if (!table)
            table = detail::tables().bytes.get();
        unsigned char b = *p;
        char32_t c = 0;
        int len = 0;
        if (b >= 0xC2 && b < 0xE0) {
            c = b & 0x1F;
            len = 2;
        } else if (b >= 0xE0 && b < 0xF0) {
            c = b & 0x0F;
            len = 3;
        } else if (b >= 0xF0 && b < 0xF5) {
            c = b & 0x07;
            len = 4;
        }
        bool valid = len > 0 && end - p >= len;
        for (int k = 1; valid && k < len; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                valid = false;
            else
                c = c << 6 | (p[k] & 0x3F);
        }
        if (valid && ((len == 3 && c < 0x800) || (len == 4 && c < 0x10000) || c > 0x10FFFF))
            valid = false;
        if (!valid) {
            *o++ = '?';
            ++p;
            continue;
        }
        p += len;
        // Surrogates and characters beyond the BMP have no code.
        std::uint16_t code = c < 0x10000 ? table[c] : detail::NoMapping;
        if (code == detail::NoMapping) {
            *o++ = '?';
        } else if (code < 0x100) {
            *o++ = static_cast<char>(code);
        } else {
            *o++ = static_cast<char>(code >> 8);
            *o++ = static_cast<char>(code & 0xFF);
        }
    }
    return static_cast<size_t>(o - out);
}

size_t cp932OffsetOf(std::string_view cp932, size_t utf8Offset) {
    size_t utf8 = 0;
    size_t found = cp932.size();
    bool done = false;
    detail::decodeCharacters(cp932, [&](char16_t unit, size_t at, size_t) {
        if (done)
            return;
        utf8 += utf8Width(unit);
        if (utf8 > utf8Offset) {
            found = at;
            done = true;
        }
    });
    return found;
}

} // namespace tarnwick::cp932
