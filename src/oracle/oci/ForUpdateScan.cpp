#include "ForUpdateScan.h"

#include "Cp932.h"
#include "StatementScan.h"

#include <cctype>
#include <string>

namespace tarnwick::oracle::oci {

namespace {

bool isWordByte(unsigned char b) {
    return std::isalnum(b) || b == '_' || b == '$' || b == '#' || b >= 0x80;
}

bool equalsUpper(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != upper[i])
            return false;
    return true;
}

} // namespace

bool selectsForUpdate(std::string_view s, bool shiftJis) {
    std::string_view previous;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (const size_t next = skipLiteralOrComment(s, i, shiftJis); next != i) {
            // A literal breaks "FOR UPDATE"; a comment between the words does not.
            if (b == '\'' || b == '"')
                previous = {};
            i = next;
        } else if (isWordByte(b)) {
            const size_t start = i;
            while (i < n && isWordByte(static_cast<unsigned char>(s[i])))
                i += takesNextByte(static_cast<unsigned char>(s[i]), shiftJis) ? 2 : 1;
            const std::string_view word = s.substr(start, std::min(i, n) - start);
            if (equalsUpper(previous, "FOR") && equalsUpper(word, "UPDATE"))
                return true;
            previous = word;
        } else {
            if (!std::isspace(b))
                previous = {};
            ++i;
        }
    }
    return false;
}

} // namespace tarnwick::oracle::oci
