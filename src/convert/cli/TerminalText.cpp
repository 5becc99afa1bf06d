#include "TerminalText.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace tarnwick::convert::cli {
namespace {

// Converts all of `utf8` with `cd`; false when any of it cannot be converted.
bool convertAll(iconv_t cd, std::string_view utf8, std::string& out) {
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    out.resize(utf8.size() * 2 + 16);
    size_t used = 0;
    bool flushing = false;
    for (;;) {
        char* dest = out.data() + used;
        size_t destLeft = out.size() - used;
        // Once all input is taken, a call without input writes the sequence
        // that returns a stateful encoding to its initial shift state.
        const size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dest, &destLeft)
                                   : iconv(cd, &in, &inLeft, &dest, &destLeft);
        used = out.size() - destLeft;
        if (rc == static_cast<size_t>(-1)) {
            if (errno != E2BIG)
                return false;
            out.resize(out.size() * 2);
            continue;
        }
        if (flushing) {
            out.resize(used);
            return true;
        }
        flushing = true;
    }
}

} // namespace

std::string toTerminalEncoding(std::string_view utf8) {
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || !*codeset)
        return std::string(utf8);
    const iconv_t cd = iconv_open(codeset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(utf8);
    std::string converted;
    const bool ok = convertAll(cd, utf8, converted);
    iconv_close(cd);
    return ok ? converted : std::string(utf8);
}

std::string terminalMessage(std::string_view utf8, std::string_view argument) {
    const size_t at = utf8.find("{}");
    if (at == std::string_view::npos)
        return toTerminalEncoding(utf8);
    return toTerminalEncoding(utf8.substr(0, at)) + std::string(argument) +
           toTerminalEncoding(utf8.substr(at + 2));
}

} // namespace tarnwick::convert::cli
