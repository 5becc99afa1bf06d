// The character sets of the edit buffer (TextEncoding.h) on any bytes: the
// first byte chooses the set, the rest is the text. decode -> encode ->
// decode equals decode; the save's restoreUntouched() gives the bytes back
// exactly when nothing was edited, and the edited characters when something
// was; decodeInto() writes no more units than there are bytes, the same
// ones as decode(); characterLength() stays inside the bytes; byteWidth()
// adds up to what encode() writes; roundTrip() is decode(encode()). The
// buffers are of exactly the promised size, so that AddressSanitizer sees
// an overrun.
#include "FuzzCheck.h"
#include "TextEncoding.h"
#include "UntouchedBytes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

using namespace tarnwick;

namespace {

const TextEncoding* current = nullptr;

void require(bool holds, const char* property, const char* file = __builtin_FILE(),
             int line = __builtin_LINE()) {
    if (!holds)
        std::fprintf(stderr, "fuzz: in %.*s:\n", static_cast<int>(current->name().size()),
                     current->name().data());
    fuzz::require(holds, property, file, line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const TextEncoding::Kind kinds[] = {
        TextEncoding::Kind::ShiftJis, TextEncoding::Kind::Utf8,   TextEncoding::Kind::EucJp,
        TextEncoding::Kind::Latin1,   TextEncoding::Kind::Latin9, TextEncoding::Kind::Windows1252,
        TextEncoding::Kind::Ascii};
    const TextEncoding encoding(kinds[data[0] % 7]);
    current = &encoding;
    const size_t n = size - 1;
    // The bytes in a buffer of their own size.
    std::unique_ptr<char[]> owned(new char[n == 0 ? 1 : n]);
    std::copy(data + 1, data + size, owned.get());
    const std::string_view bytes(owned.get(), n);

    const std::u16string text = encoding.decode(bytes);
    const std::string canonical = encoding.encode(text);
    require(encoding.decode(canonical) == text, "decode -> encode -> decode equals decode");
    require(restoreUntouched(bytes, canonical, encoding) == bytes,
            "an unedited text is saved as it was read");
    // An edit in the middle: a line of its own put in, and the last byte's
    // character dropped. Every other line keeps its bytes; the whole reads
    // as edited, line ends apart.
    std::string edited = canonical;
    edited.insert(edited.size() / 2, "\nSELECT 1\n");
    if (!edited.empty())
        edited.pop_back();
    const std::string restored = restoreUntouched(bytes, edited, encoding);
    auto lfOnly = [](std::u16string t) {
        std::u16string out;
        for (size_t i = 0; i < t.size(); ++i)
            if (!(t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n'))
                out += t[i];
        return out;
    };
    require(lfOnly(encoding.decode(restored)) == lfOnly(encoding.decode(edited)),
            "an edited text is saved as edited");
    for (bool joinCrLf : {false, true}) {
        std::unique_ptr<char16_t[]> out(new char16_t[n == 0 ? 1 : n]);
        size_t units = encoding.decodeInto(bytes, out.get(), joinCrLf);
        require(units <= n, "decodeInto() writes at most one unit per byte");
        if (!joinCrLf)
            require(std::u16string_view(out.get(), units) == text,
                    "decodeInto() gives what decode() gives");
    }
    for (size_t pos = 0; pos < n; ++pos) {
        size_t length = encoding.characterLength(bytes, pos);
        require(length >= 1 && length <= n - pos, "characterLength() stays inside the bytes");
    }
    size_t width = 0;
    for (char16_t c : text)
        width += static_cast<size_t>(encoding.byteWidth(c));
    require(width == canonical.size(), "byteWidth() adds up to what encode() writes");

    // The input as UTF-16 (pairs of bytes), well formed: what a user types.
    std::u16string typed;
    for (size_t k = 0; k + 1 < n; k += 2)
        typed += static_cast<char16_t>(static_cast<unsigned char>(bytes[k]) |
                                       static_cast<unsigned char>(bytes[k + 1]) << 8);
    for (size_t k = 0; k < typed.size(); ++k) {
        bool high = typed[k] >= 0xD800 && typed[k] < 0xDC00;
        bool low = typed[k] >= 0xDC00 && typed[k] < 0xE000;
        if (high && k + 1 < typed.size() && typed[k + 1] >= 0xDC00 && typed[k + 1] < 0xE000)
            ++k;
        else if (high || low)
            typed[k] = u'x';
    }
    const std::string encoded = encoding.encode(typed);
    width = 0;
    for (char16_t c : typed)
        width += static_cast<size_t>(encoding.byteWidth(c));
    require(width == encoded.size(), "byteWidth() adds up to what encode() writes");
    require(encoding.roundTrip(typed) == encoding.decode(encoded),
            "roundTrip() is decode(encode())");
    require(encoding.encode(encoding.decode(encoded)) == encoded,
            "encoded text decodes and encodes to the same bytes");
    return 0;
}
