#include "CompiledObject.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tarnwick::oracle::oci {

namespace {

struct Word {
    std::string upper; // the word in upper case; a quoted name as written
    std::size_t start = 0;
    bool quoted = false;
};

bool isNameByte(unsigned char b) {
    return std::isalnum(b) || b == '_' || b == '$' || b == '#' || b >= 0x80;
}

// The words of the statement's head, up to `limit` of them, with "." as a
// word of its own; comments skipped.
std::vector<Word> headWords(std::string_view s, std::size_t limit) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < s.size() && words.size() < limit) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (std::isspace(b)) {
            ++i;
        } else if (s.compare(i, 2, "--") == 0) {
            const std::size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (b == '"') {
            const std::size_t end = s.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            words.push_back({std::string(s.substr(i + 1, stop - i - 1)), i, true});
            i = stop + 1;
        } else if (isNameByte(b)) {
            Word word{{}, i, false};
            while (i < s.size() && isNameByte(static_cast<unsigned char>(s[i])))
                word.upper += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
            words.push_back(std::move(word));
        } else {
            words.push_back({std::string(1, static_cast<char>(b)), i, false});
            ++i;
        }
    }
    return words;
}

} // namespace

std::optional<CompiledObject> compiledObjectOf(std::string_view statement) {
    const std::vector<Word> w = headWords(statement, 16);
    std::size_t k = 0;
    auto is = [&](std::string_view word) {
        return k < w.size() && !w[k].quoted && w[k].upper == word;
    };
    if (!is("CREATE"))
        return std::nullopt;
    ++k;
    if (is("OR")) {
        ++k;
        if (!is("REPLACE"))
            return std::nullopt;
        ++k;
    }
    for (const char* modifier : {"EDITIONABLE", "NONEDITIONABLE", "NO", "FORCE", "EDITIONING"})
        if (is(modifier))
            ++k;
    CompiledObject object;
    if (is("PROCEDURE") || is("FUNCTION") || is("TRIGGER") || is("VIEW")) {
        object.type = w[k].upper;
    } else if (is("PACKAGE") || is("TYPE")) {
        object.type = w[k].upper;
        if (k + 1 < w.size() && !w[k + 1].quoted && w[k + 1].upper == "BODY") {
            object.type += " BODY";
            object.sourceStart = w[k].start;
            ++k;
        }
    } else {
        return std::nullopt;
    }
    if (object.type.find(' ') == std::string::npos)
        object.sourceStart = w[k].start;
    ++k;
    if (k >= w.size())
        return std::nullopt;
    // [schema.]name: the name is the word after the last ".".
    if (k + 2 < w.size() && w[k + 1].upper == "." && !w[k + 1].quoted)
        k += 2;
    if (!w[k].quoted && !isNameByte(static_cast<unsigned char>(w[k].upper[0])))
        return std::nullopt;
    object.name = w[k].upper;
    return object;
}

std::size_t sourceOffset(std::string_view statement, const CompiledObject& object, int line,
                         int position) {
    std::size_t at = std::min(object.sourceStart, statement.size());
    for (int l = 1; l < line; ++l) {
        const std::size_t end = statement.find('\n', at);
        if (end == std::string_view::npos)
            return statement.size();
        at = end + 1;
    }
    if (line > 0 && position > 1)
        at += static_cast<std::size_t>(position - 1);
    return std::min(at, statement.size());
}

} // namespace tarnwick::oracle::oci
