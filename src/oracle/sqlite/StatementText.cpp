#include "StatementText.h"

#include "Cp932Bytes.h"
#include "Cp932Utf8.h"

#include <algorithm>

namespace tarnwick::oracle::sqlite {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isWordByte(char c) {
    auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' ||
           b == '$' || b == '#' || b >= 0x80;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (cp932::upperAscii(a[i]) != cp932::upperAscii(b[i]))
            return false;
    return true;
}

// The end of the comment starting at i, or i when none starts there.
size_t commentEnd(std::string_view sql, size_t i) {
    if (sql.substr(i, 2) == "--") {
        size_t end = sql.find('\n', i);
        return end == std::string_view::npos ? sql.size() : end + 1;
    }
    if (sql.substr(i, 2) == "/*") {
        size_t end = sql.find("*/", i + 2);
        return end == std::string_view::npos ? sql.size() : end + 2;
    }
    return i;
}

// Calls word(start, length, quoted) for every name in the text.
template <typename F> void forEachWord(std::string_view sql, F word) {
    size_t i = 0;
    while (i < sql.size()) {
        size_t c = commentEnd(sql, i);
        if (c != i) {
            i = c;
            continue;
        }
        char ch = sql[i];
        if (ch == '\'' || ch == '"' || ch == '`' || ch == '[') {
            char close = ch == '[' ? ']' : ch;
            size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == close) {
                    if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            if (ch != '\'')
                word(i + 1, std::min(j, sql.size()) - (i + 1), true);
            i = j + 1;
            continue;
        }
        if (isWordByte(ch)) {
            size_t j = i;
            while (j < sql.size() && isWordByte(sql[j]))
                ++j;
            word(i, j - i, false);
            i = j;
            continue;
        }
        ++i;
    }
}

} // namespace

SqliteText toSqliteText(std::string_view cp932) {
    SqliteText text;
    std::string utf8 = cp932::toUtf8(cp932);
    std::vector<size_t> sysdates;
    forEachWord(utf8, [&](size_t start, size_t length, bool quoted) {
        if (quoted || !equalsNoCase(std::string_view(utf8).substr(start, length), "SYSDATE"))
            return;
        size_t before = start;
        while (before > 0 && isBlank(utf8[before - 1]))
            --before;
        if (before > 0 && utf8[before - 1] == '.')
            return;
        size_t after = skipBlanksAndComments(utf8, start + length);
        if (after != std::string::npos && utf8[after] == '(')
            return;
        sysdates.push_back(start + length);
    });
    if (sysdates.empty()) {
        text.utf8 = std::move(utf8);
        return text;
    }
    text.utf8.reserve(utf8.size() + 2 * sysdates.size());
    size_t from = 0;
    for (size_t at : sysdates) {
        text.utf8.append(utf8, from, at - from);
        text.insertions.push_back(text.utf8.size());
        text.utf8 += "()";
        from = at;
    }
    text.utf8.append(utf8, from);
    return text;
}

int callerOffset(std::string_view cp932, const SqliteText& text, size_t utf8Offset) {
    size_t original = utf8Offset;
    for (size_t at : text.insertions) {
        if (utf8Offset >= at + 2)
            original -= 2;
        else if (utf8Offset >= at)
            original -= utf8Offset - at;
    }
    return static_cast<int>(cp932::cp932OffsetOf(cp932, original));
}

size_t skipBlanksAndComments(std::string_view sql, size_t from) {
    size_t i = from;
    while (i < sql.size()) {
        if (isBlank(sql[i])) {
            ++i;
            continue;
        }
        size_t c = commentEnd(sql, i);
        if (c == i)
            return i;
        i = c;
    }
    return std::string_view::npos;
}

size_t findName(std::string_view sql, std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(dot + 1);
    size_t found = std::string_view::npos;
    if (name.empty())
        return found;
    // A quoted name is reported at its opening quote, so that the marked
    // token takes in the closing one too.
    forEachWord(sql, [&](size_t start, size_t length, bool quoted) {
        if (found == std::string_view::npos && equalsNoCase(sql.substr(start, length), name))
            found = quoted ? start - 1 : start;
    });
    return found;
}

} // namespace tarnwick::oracle::sqlite
