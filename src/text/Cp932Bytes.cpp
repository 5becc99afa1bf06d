#include "Cp932Bytes.h"

namespace tarnwick::cp932 {
namespace {

template <char From, char To> std::string convertCase(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i]);
        if (isLeadByte(b))
            ++i;
        else if (b >= From && b <= From + 25)
            out[i] = static_cast<char>(b - From + To);
    }
    return out;
}

} // namespace

std::string upperAscii(std::string_view text) {
    return convertCase<'a', 'A'>(text);
}

std::string lowerAscii(std::string_view text) {
    return convertCase<'A', 'a'>(text);
}

} // namespace tarnwick::cp932
