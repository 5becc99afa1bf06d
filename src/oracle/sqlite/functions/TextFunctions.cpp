// Character functions with Oracle's results: positions and lengths count
// characters (LENGTHB counts CP932 bytes, LPAD/RPAD display columns, a wide
// character two), and a zero-length result is NULL.
#include "Cp932Utf8.h"
#include "FunctionSupport.h"
#include "NumberFormat.h"
#include "OracleFunctions.h"

#include <cmath>
#include <vector>

namespace tarnwick::oracle::sqlite {
namespace {

// The UTF-8 characters of a text, each as its bytes.
std::vector<std::string_view> characters(std::string_view s) {
    // Each byte that is not a continuation byte (10xxxxxx) starts a character, together with the
    // continuation bytes after it, so "aé" gives "a" and the two bytes of "é". The byte at i is
    // always taken, even a stray continuation byte.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i + 1;
        while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80)
            ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Takes the characters from index from up to but not including to, with to cut at the end:
// joined(chars, 2, 99) of "abc" is "c".
std::string joined(const std::vector<std::string_view>& chars, size_t from, size_t to) {
    std::string out;
    for (size_t k = from; k < to && k < chars.size(); ++k)
        out += chars[k];
    return out;
}

// Display columns of one UTF-8 character: two for the wide East Asian ones.
int columnsOf(std::string_view ch) {
    // Lead bytes below 0xE0 (ASCII and two-byte sequences) take one column and four-byte ones take
    // two. A three-byte character is decoded and takes two columns from U+1100 up, except
    // halfwidth katakana U+FF61–U+FF9F. A truncated sequence decodes to 0 and takes one.
    auto b = static_cast<unsigned char>(ch[0]);
    if (b < 0xE0)
        return 1;
    unsigned cp = ch.size() >= 3
                      ? ((b & 0x0F) << 12) | ((static_cast<unsigned char>(ch[1]) & 0x3F) << 6) |
                            (static_cast<unsigned char>(ch[2]) & 0x3F)
                      : 0;
    if (b >= 0xF0)
        return 2;
    return cp >= 0x1100 && !(cp >= 0xFF61 && cp <= 0xFF9F) ? 2 : 1;
}

std::int64_t integerOf(sqlite3_value* v) {
    auto n = numberOf(v);
    if (!n)
        throw NumberFormatError(invalidNumberMessage(textOf(v)));
    // Whole arguments are used as they are; others are truncated toward zero, so 2.9 gives 2 and
    // -2.9 gives -2.
    return n->integral ? n->integer : static_cast<std::int64_t>(std::trunc(n->value()));
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k]))
            return true;
    return false;
}

void substr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        std::string text = textOf(argv[0]);
        auto chars = characters(text);
        auto count = static_cast<std::int64_t>(chars.size());
        std::int64_t position = integerOf(argv[1]);
        // Positions 1 and 0 both start at the first character, and a negative one counts from the
        // end: SUBSTR('abcde', -2) starts at index 3 and gives 'de'. A start outside the text
        // gives NULL.
        std::int64_t start = position > 0 ? position - 1 : position == 0 ? 0 : count + position;
        if (start < 0 || start >= count)
            return sqlite3_result_null(ctx);
        std::int64_t length = argc > 2 ? integerOf(argv[2]) : count;
        if (length < 1)
            return sqlite3_result_null(ctx);
        // length is capped at count before the addition so that start + length cannot overflow;
        // SUBSTR('abcde', 2, 99) gives 'bcde'.
        std::int64_t end = std::min(count, start + std::min(length, count));
        resultText(ctx, joined(chars, static_cast<size_t>(start), static_cast<size_t>(end)));
    });
}

void length(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Blobs count bytes and text counts characters; a zero count gives NULL, as Oracle's empty
    // string is NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    std::string text = textOf(argv[0]);
    auto count = static_cast<std::int64_t>(characters(text).size());
    if (count == 0)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, count);
}

// The database character set is CP932 as far as the user can tell.
void lengthb(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    // The text is converted to CP932 and its bytes are counted, so a character CP932 stores in two
    // bytes counts two.
    size_t bytes = cp932::toCp932(textOf(argv[0])).size();
    if (bytes == 0)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, static_cast<std::int64_t>(bytes));
}

void replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    std::string text = textOf(argv[0]);
    // A NULL or empty search text returns the text unchanged, and a NULL or absent replacement
    // deletes each match.
    std::string from = isNull(argv[1]) ? std::string() : textOf(argv[1]);
    std::string to = argc > 2 && !isNull(argv[2]) ? textOf(argv[2]) : std::string();
    if (from.empty())
        return resultText(ctx, text);
    std::string out;
    size_t at = 0;
    // The search resumes after each replaced match, so matches never overlap: REPLACE('aaa', 'aa',
    // 'b') gives 'ba'.
    for (size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size())
        out.append(text, at, found - at) += to;
    out.append(text, at);
    resultText(ctx, out);
}

// Removes characters of `set` from the left (mode L), right (T) or both.
std::string trimmed(std::string_view text, std::string_view set, char mode) {
    auto chars = characters(text);
    // A character is in the set when its bytes occur in set. Any mode other than 'L' and 'T' trims
    // both ends.
    auto inSet = [&](std::string_view ch) { return set.find(ch) != std::string_view::npos; };
    size_t from = 0;
    size_t to = chars.size();
    if (mode != 'T')
        while (from < to && inSet(chars[from]))
            ++from;
    if (mode != 'L')
        while (to > from && inSet(chars[to - 1]))
            --to;
    return joined(chars, from, to);
}

void trimWith(sqlite3_context* ctx, int argc, sqlite3_value** argv, char mode) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    std::string text = textOf(argv[0]);
    // Without a set, only spaces are removed.
    std::string set = argc > 1 ? textOf(argv[1]) : " ";
    resultText(ctx, trimmed(text, set, mode));
}

void trim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    trimWith(ctx, argc, argv, 'B');
}
void ltrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    trimWith(ctx, argc, argv, 'L');
}
void rtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    trimWith(ctx, argc, argv, 'T');
}

// TRIM([LEADING|TRAILING|BOTH] c FROM s) as ora_trim(mode, c, s).
void trimFrom(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Only the set and the text are checked for NULL.
    if (isNull(argv[1]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    std::string set = textOf(argv[1]);
    if (characters(set).size() != 1)
        return resultError(ctx,
                           "取り除く文字は1文字にしてください (TRIM: trim set should have only "
                           "one character)。");
    std::string text = textOf(argv[2]);
    // The mode's first character picks the end, so LEADING, TRAILING and BOTH give 'L', 'T' and
    // 'B'.
    resultText(ctx, trimmed(text, set, textOf(argv[0])[0]));
}

void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        std::int64_t width = integerOf(argv[1]);
        if (width < 1)
            return sqlite3_result_null(ctx);
        // The width is capped at 32767 columns.
        width = std::min<std::int64_t>(width, 32767);
        std::string text = textOf(argv[0]);
        std::string fill = argc > 2 ? textOf(argv[2]) : " ";
        auto chars = characters(text);
        auto filler = characters(fill);
        std::string kept;
        std::int64_t used = 0;
        // The text is cut at the last character that fits whole, and a wide one that would cross
        // the width is dropped: RPAD('日本', 3) keeps '日' and adds one space.
        for (std::string_view ch : chars) {
            if (used + columnsOf(ch) > width)
                break;
            kept += ch;
            used += columnsOf(ch);
        }
        std::string padding;
        // The fill characters repeat in order until the width is reached, and padding stops short
        // when the next one would cross it. LPAD('ab', 5, '日') adds one '日' and gives '日ab', four
        // columns. An empty fill adds nothing.
        for (size_t k = 0; used < width && !filler.empty(); k = (k + 1) % filler.size()) {
            if (used + columnsOf(filler[k]) > width)
                break;
            padding += filler[k];
            used += columnsOf(filler[k]);
        }
        resultText(ctx, left ? padding + kept : kept + padding);
    });
}

void lpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    pad(ctx, argc, argv, true);
}
void rpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    pad(ctx, argc, argv, false);
}

void initcap(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    std::string text = textOf(argv[0]);
    bool wordStart = true;
    // Only ASCII letters change case: the first letter of a word goes upper and the rest go lower.
    // Bytes of 0x80 and above count as word characters, so a multibyte character never starts a
    // word. INITCAP('hello WORLD-foo') gives 'Hello World-Foo'.
    for (char& c : text) {
        bool lower = c >= 'a' && c <= 'z';
        bool upper = c >= 'A' && c <= 'Z';
        bool alnum =
            lower || upper || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
        if (wordStart && lower)
            c = static_cast<char>(c - 'a' + 'A');
        else if (!wordStart && upper)
            c = static_cast<char>(c - 'A' + 'a');
        wordStart = !alnum;
    }
    resultText(ctx, text);
}

void translate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    std::string text = textOf(argv[0]);
    std::string fromText = textOf(argv[1]);
    std::string toText = textOf(argv[2]);
    auto from = characters(fromText);
    auto to = characters(toText);
    std::string out;
    // Each character takes the first position where it appears in from. It is replaced by the
    // character at that position in to, or removed when to is shorter, and characters not in from
    // are kept. TRANSLATE('abc', 'ab', 'x') gives 'xc'.
    for (std::string_view ch : characters(text)) {
        size_t k = 0;
        while (k < from.size() && from[k] != ch)
            ++k;
        if (k == from.size())
            out += ch;
        else if (k < to.size())
            out += to[k];
    }
    resultText(ctx, out);
}

// a || b and CONCAT(a, b): NULL counts as a zero-length string.
void concat(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // No NULL check comes first, so NULL || 'a' gives 'a'.
    std::string out = isNull(argv[0]) ? std::string() : textOf(argv[0]);
    if (!isNull(argv[1]))
        out += textOf(argv[1]);
    resultText(ctx, out);
}

// INSTR(s, sub[, position[, occurrence]]): a negative position searches
// backward from that many characters before the end.
void instr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        std::string text = textOf(argv[0]);
        std::string sought = textOf(argv[1]);
        auto chars = characters(text);
        auto sub = characters(sought);
        std::int64_t position = argc > 2 ? integerOf(argv[2]) : 1;
        std::int64_t occurrence = argc > 3 ? integerOf(argv[3]) : 1;
        // Position 0 gives 0 and an occurrence below 1 is an error, both before any search.
        if (position == 0)
            return sqlite3_result_int(ctx, 0);
        if (occurrence < 1)
            return resultError(ctx, "出現回数は1以上にしてください (INSTR: argument is out of "
                                    "range)。");
        auto count = static_cast<std::int64_t>(chars.size());
        auto width = static_cast<std::int64_t>(sub.size());
        auto matches = [&](std::int64_t at) {
            if (at < 0 || at + width > count)
                return false;
            for (std::int64_t k = 0; k < width; ++k)
                if (chars[static_cast<size_t>(at + k)] != sub[static_cast<size_t>(k)])
                    return false;
            return true;
        };
        std::int64_t step = position > 0 ? 1 : -1;
        // A negative position starts that many characters before the end and steps backward.
        // INSTR('abcabc', 'b', -1) tests index 5, then index 4, where 'b' matches, and returns 5.
        // A start where the sought text would run past the end never matches.
        std::int64_t at = position > 0 ? position - 1 : count + position;
        for (; at >= 0 && at < count; at += step) {
            // Each match uses up one occurrence, and the result is the 1-based index of the
            // matching character.
            if (matches(at) && --occurrence == 0)
                return sqlite3_result_int64(ctx, at + 1);
        }
        sqlite3_result_int(ctx, 0);
    });
}

void currentUser(sqlite3_context* ctx, int, sqlite3_value**) {
    // The user data is the pointer given in registerTextFunctions, so the string must still exist
    // whenever USER is called.
    const auto* name = static_cast<const std::string*>(sqlite3_user_data(ctx));
    resultText(ctx, *name);
}

} // namespace

void registerTextFunctions(sqlite3* db, const std::string* user) {
    static constexpr FunctionDef functions[] = {
        {"SUBSTR", 2, true, substr},       {"SUBSTR", 3, true, substr},
        {"LENGTH", 1, true, length},       {"LENGTHB", 1, true, lengthb},
        {"REPLACE", 2, true, replace},     {"REPLACE", 3, true, replace},
        {"TRIM", 1, true, trim},           {"TRIM", 2, true, trim},
        {"LTRIM", 1, true, ltrim},         {"LTRIM", 2, true, ltrim},
        {"RTRIM", 1, true, rtrim},         {"RTRIM", 2, true, rtrim},
        {"ora_trim", 3, true, trimFrom},   {"LPAD", 2, true, lpad},
        {"LPAD", 3, true, lpad},           {"RPAD", 2, true, rpad},
        {"RPAD", 3, true, rpad},           {"INITCAP", 1, true, initcap},
        {"TRANSLATE", 3, true, translate}, {"CONCAT", 2, true, concat},
        {"ora_concat", 2, true, concat},   {"INSTR", 2, true, instr},
        {"INSTR", 3, true, instr},         {"INSTR", 4, true, instr},
    };
    registerFunctions(db, functions);
    static constexpr FunctionDef userFunction[] = {{"ora_user", 0, true, currentUser}};
    // ora_user is registered apart because only it takes the user name as its user data; the cast
    // fits SQLite's void* parameter.
    registerFunctions(db, userFunction, const_cast<std::string*>(user));
}

} // namespace tarnwick::oracle::sqlite
