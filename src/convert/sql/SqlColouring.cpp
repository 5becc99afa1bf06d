/*
 * Colours SQL text line by line, carrying a small integer state from each line to the next so that
 * a line can be coloured knowing only what came before it. colourSql cuts a text at CR and passes
 * each line to colourLineAt. colourLineAt sends a line either to colourCodeLine, which colours
 * program code and hands each double-quoted stretch on as SQL, or to the terminator check and then
 * colourSqlPart. colourSqlPart splits off a "--" comment and passes the rest to colourStretch,
 * which does the actual lexing. Every step appends through Runs, which merges touching runs of one
 * colour and shifts starts by the line's place in the text.
 */
#include "SqlColouring.h"

#include "StatementPreparation.h"

#include <algorithm>
#include <array>
#include <string>

namespace tarnwick::oracle {
namespace {

// The line state: the SQL context in the low two bits, then two bits of
// program-code context.
enum Sql : int { Normal = 0, Block = 1, Literal = 2, BlockInLiteral = 3 };
// SqlMask picks the Sql context out of a state; the two flags sit above it, so the largest state,
// 3 | 4 | 8 = 15, stays below SqlLineStateCount.
constexpr int SqlMask = 3;
// Set when a code line ends inside a double-quoted literal, so colourLineAt colours the next line
// as code that starts inside that literal.
constexpr int CodeLiteralOpen = 4;
// Set after every code line and kept over blank lines; it lets the next line count as code when it
// opens with a continuation such as "&" or a quote.
constexpr int CodeContext = 8;

// The reserved words of Oracle SQL and of PL/SQL, sorted.
constexpr std::string_view Keywords[] = {
    "ACCESS",   "ADD",      "ALL",        "ALTER",      "AND",        "ANY",        "AS",
    "ASC",      "AT",       "AUDIT",      "BEGIN",      "BETWEEN",    "BY",         "CASE",
    "CHAR",     "CHECK",    "CLUSTER",    "CLUSTERS",   "COLAUTH",    "COLUMN",     "COLUMNS",
    "COMMENT",  "COMPRESS", "CONNECT",    "CRASH",      "CREATE",     "CURRENT",    "CURSOR",
    "DATE",     "DECIMAL",  "DECLARE",    "DEFAULT",    "DELETE",     "DESC",       "DISTINCT",
    "DROP",     "ELSE",     "END",        "EXCEPTION",  "EXCLUSIVE",  "EXISTS",     "FETCH",
    "FILE",     "FLOAT",    "FOR",        "FROM",       "FUNCTION",   "GOTO",       "GRANT",
    "GROUP",    "HAVING",   "IDENTIFIED", "IF",         "IMMEDIATE",  "IN",         "INCREMENT",
    "INDEX",    "INDEXES",  "INITIAL",    "INSERT",     "INTEGER",    "INTERSECT",  "INTO",
    "IS",       "LEVEL",    "LIKE",       "LOCK",       "LONG",       "MAXEXTENTS", "MINUS",
    "MLSLABEL", "MODE",     "MODIFY",     "NOAUDIT",    "NOCOMPRESS", "NOT",        "NOWAIT",
    "NULL",     "NUMBER",   "OF",         "OFFLINE",    "ON",         "ONLINE",     "OPTION",
    "OR",       "ORDER",    "OVERLAPS",   "PCTFREE",    "PRIOR",      "PROCEDURE",  "PUBLIC",
    "RAW",      "RENAME",   "RESOURCE",   "REVOKE",     "ROW",        "ROWID",      "ROWNUM",
    "ROWS",     "SELECT",   "SESSION",    "SET",        "SHARE",      "SIZE",       "SMALLINT",
    "SQL",      "START",    "SUBTYPE",    "SUCCESSFUL", "SYNONYM",    "SYSDATE",    "TABAUTH",
    "TABLE",    "THEN",     "TO",         "TRIGGER",    "TYPE",       "UID",        "UNION",
    "UNIQUE",   "UPDATE",   "USER",       "VALIDATE",   "VALUES",     "VARCHAR",    "VARCHAR2",
    "VIEW",     "VIEWS",    "WHEN",       "WHENEVER",   "WHERE",      "WITH",       "PRIVILEGES",
};

bool isAsciiLetter(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool isDigit(unsigned char b) {
    return b >= '0' && b <= '9';
}

bool isWordByte(unsigned char b) {
    return isAsciiLetter(b) || isDigit(b) || b == '_' || b == '$' || b == '#' || b >= 0x80;
}

// CP932 lead bytes, 0x81 to 0x9F and 0xE0 to 0xFC; followed by a byte of 0x40 or more, they make
// one double-byte character.
bool isLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

unsigned char at(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// The end of the word starting at i, a double-byte character kept whole.
size_t wordEnd(std::string_view s, size_t i, size_t end) {
    // A lead byte steps over its trail byte, so a trail byte is never tested on its own. A lead
    // byte that is the last byte before end steps by one.
    while (i < end && isWordByte(at(s, i)))
        i += isLead(at(s, i)) && i + 1 < end && at(s, i + 1) >= 0x40 ? 2 : 1;
    return std::min(i, end);
}

size_t digitsEnd(std::string_view s, size_t i, size_t end) {
    while (i < end && isDigit(at(s, i)))
        ++i;
    return i;
}

// Takes digits, an optional "." with digits, and an exponent only when a digit follows the E and
// its optional sign: "1.5e+3" spans 6 bytes, while "1e+" stops after the "1".
size_t numberEnd(std::string_view s, size_t i, size_t end) {
    i = digitsEnd(s, i, end);
    if (i < end && s[i] == '.')
        i = digitsEnd(s, i + 1, end);
    // Requiring i + 1 < end keeps s[j] inside the stretch. The sign step may move j to end, which
    // the digit test checks.
    if (i + 1 < end && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-')
            ++j;
        if (j < end && isDigit(at(s, j)))
            i = digitsEnd(s, j, end);
    }
    return i;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

size_t firstNonBlank(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

// Appends runs, joining a run to the one before it when they touch and
// share a colour.
class Runs {
public:
    // base is added to every start, so colourSql gets positions counted from the start of the text
    // rather than of the line.
    Runs(std::vector<ColourRun>& out, size_t base) : out_(out), base_(base) {}

    void add(size_t start, size_t end, SqlColour colour) {
        // Empty ranges and Plain add nothing, which is why plain text has no run.
        if (end <= start || colour == SqlColour::Plain)
            return;
        const auto kind = static_cast<unsigned char>(colour);
        if (!out_.empty()) {
            ColourRun& last = out_.back();
            // Runs merge only when the new one begins exactly where the last ends: a quote run
            // [4,5) and then a literal body [5,9) become one Literal run [4,9).
            if (last.kind == kind && last.start + last.length == base_ + start) {
                last.length += end - start;
                return;
            }
        }
        out_.push_back({base_ + start, end - start, kind});
    }

private:
    std::vector<ColourRun>& out_;
    size_t base_;
};

// Colours s[i, end), which holds no line comment, as SQL starting in `sql`;
// returns the context at `end`.
int colourStretch(std::string_view s, size_t i, size_t end, int sql, Runs& runs) {
    const std::string_view upTo = s.substr(0, end);
    while (i < end) {
        if (sql == Block || sql == BlockInLiteral) {
            const size_t close = blockCommentClose(upTo, i);
            if (close == std::string_view::npos) {
                runs.add(i, end, SqlColour::Comment);
                return sql;
            }
            runs.add(i, close + 2, SqlColour::Comment);
            i = close + 2;
            // A block comment opened inside a literal returns to the literal when it closes.
            sql = sql == BlockInLiteral ? Literal : Normal;
            continue;
        }
        if (sql == Literal) {
            size_t q = i;
            while (q < end && s[q] != '\'' && !(s[q] == '/' && q + 1 < end && s[q + 1] == '*'))
                ++q;
            runs.add(i, q, SqlColour::Literal);
            if (q == end)
                return sql;
            if (s[q] == '/') {
                sql = BlockInLiteral; // the close is searched from the "/"
                i = q;
            } else if (q + 1 < end && s[q + 1] == '\'') {
                runs.add(q, q + 2, SqlColour::Literal);
                i = q + 2;
            } else {
                runs.add(q, q + 1, SqlColour::Literal);
                i = q + 1;
                sql = Normal;
            }
            continue;
        }
        const unsigned char c = at(s, i);
        if (c == '\'') {
            runs.add(i, i + 1, SqlColour::Literal);
            sql = Literal;
            ++i;
        } else if (c == '/' && i + 1 < end && s[i + 1] == '*') {
            // i stays on the "/" so that the Block branch searches for the close from the opening
            // mark itself.
            sql = Block;
        } else if (isDigit(c) || (c == '.' && i + 1 < end && isDigit(at(s, i + 1)))) {
            const size_t j = numberEnd(s, i, end);
            if (j < end && isWordByte(at(s, j))) {
                i = wordEnd(s, j, end); // "1st", "2x": a word, not a number
            } else {
                runs.add(i, j, SqlColour::Number);
                i = j;
            }
        } else if (c == ':' && i + 1 < end && isWordByte(at(s, i + 1))) {
            const size_t j = wordEnd(s, i + 1, end);
            runs.add(i, j, SqlColour::Bind);
            i = j;
        } else if (isWordByte(c)) {
            const size_t j = wordEnd(s, i, end);
            // Only words beginning with an ASCII letter are looked up, so "_SELECT" or a word
            // opening with a double-byte character is never a keyword.
            if (isAsciiLetter(c) && isSqlKeyword(s.substr(i, j - i)))
                runs.add(i, j, SqlColour::Keyword);
            i = j;
        } else {
            // Any other byte (operators, parentheses, blanks) is plain and is only stepped over.
            ++i;
        }
    }
    return sql;
}

// Colours s[begin, end) as SQL up to the line end: a "--" in it makes the
// rest of the line a comment (`lineComment` carries that to later stretches
// of the same line).
int colourSqlPart(std::string_view s, size_t begin, size_t end, int sql, bool& lineComment,
                  Runs& runs) {
    if (lineComment) {
        runs.add(begin, end, SqlColour::Comment);
        return sql;
    }
    // The "--" is found before literals and block comments are looked at, so it starts a comment
    // inside either, as in PrepareStatement. min turns npos into end.
    const size_t dash = std::min(lineCommentStart(s.substr(0, end), begin), end);
    // The context returned by the stretch is kept even when a "--" follows, so a literal or block
    // comment open before the dash is still open on the next line.
    sql = colourStretch(s, begin, dash, sql, runs);
    if (dash < end) {
        runs.add(dash, end, SqlColour::Comment);
        // Setting the flag makes every later literal on the same code line a comment too.
        lineComment = true;
    }
    return sql;
}

// A name starts with a letter or "_" and may then hold digits, ".", "$", so "a.b" is one name. Any
// other start returns i unchanged, meaning there is no name.
size_t nameEnd(std::string_view s, size_t i) {
    if (i >= s.size() || !(isAsciiLetter(at(s, i)) || s[i] == '_'))
        return i;
    while (i < s.size() && (isAsciiLetter(at(s, i)) || isDigit(at(s, i)) || s[i] == '_' ||
                            s[i] == '.' || s[i] == '$'))
        ++i;
    return i;
}

size_t skipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

// Traced examples: `s = "SELECT 1"` is code (a name, "=", a quote later). `x = 1` and `a == "b"`
// are not. `f("SELECT` and a bare `f(` are code. `f ("x")` is not, because the "(" must touch the
// name.
bool isCodeLine(std::string_view line, bool afterCode) {
    const size_t t = firstNonBlank(line);
    if (t == line.size())
        return false;
    const char c = line[t];
    if (afterCode &&
        (c == '"' || c == '&' || c == '+' || c == ')' || c == '\'' || line.substr(t, 2) == "//"))
        return true;
    const size_t name = nameEnd(line, t);
    if (name == t)
        return false;
    const size_t op = skipBlanks(line, name);
    const std::string_view rest = line.substr(op);
    const bool hasQuote = rest.find('"') != std::string_view::npos;
    // The compound operators are tested before "="; the "==" check keeps a comparison from being
    // read as an assignment.
    if (rest.starts_with("+=") || rest.starts_with("&="))
        return hasQuote;
    if (rest.starts_with("=") && !rest.starts_with("=="))
        return hasQuote;
    if (rest.starts_with("(") && op == name) {
        const size_t next = skipBlanks(line, op + 1);
        // A "(" ending the line is accepted, as the call's arguments may follow on later lines.
        return next == line.size() || line[next] == '"';
    }
    return false;
}

// The line is read as alternating code and literals. Code bytes, quotes and comments are coloured
// here. Each literal body goes to colourSqlPart, with the SQL context and lineComment running from
// one literal to the next.
int colourCodeLine(std::string_view line, int state, Runs& runs) {
    int sql = state & SqlMask;
    bool inLiteral = (state & CodeLiteralOpen) != 0;
    bool lineComment = false;
    const size_t n = line.size();
    size_t i = 0;
    while (i < n) {
        if (inLiteral) {
            // A literal with no closing quote on this line runs to the line end and leaves
            // CodeLiteralOpen set in the returned state.
            const size_t q = std::min(line.find('"', i), n);
            sql = colourSqlPart(line, i, q, sql, lineComment, runs);
            if (q == n)
                break;
            // Every double quote flips the literal, a doubled one twice.
            runs.add(q, q + 1, SqlColour::Code);
            inLiteral = false;
            i = q + 1;
            continue;
        }
        size_t q = i;
        // Outside a literal, a "'" or "//" starts a comment to the line end; a lone "/" is code.
        while (q < n && line[q] != '"' && line[q] != '\'' &&
               !(line[q] == '/' && q + 1 < n && line[q + 1] == '/'))
            ++q;
        runs.add(i, q, SqlColour::Code);
        if (q == n)
            break;
        if (line[q] == '"') {
            runs.add(q, q + 1, SqlColour::Code);
            inLiteral = true;
            i = q + 1;
        } else {
            runs.add(q, n, SqlColour::Comment);
            break;
        }
    }
    // CodeContext is set on every return from here, so the next line may continue the code.
    return sql | (inLiteral ? CodeLiteralOpen : 0) | CodeContext;
}

// slash receives the first non-blank position. The line is a terminator when that byte is "/" and
// every later byte is a space, TAB or LF: "  / \t" is one, "/x" and "//" are not.
bool isTerminatorLine(std::string_view line, size_t& slash) {
    slash = firstNonBlank(line);
    return slash < line.size() && line[slash] == '/' &&
           firstNonBlank(line.substr(slash + 1)) == line.size() - slash - 1;
}

int colourLineAt(std::string_view line, int state, std::vector<ColourRun>& out, size_t base) {
    Runs runs(out, base);
    int sql = state & SqlMask;
    // Code is looked for where a line starts outside SQL comments and
    // literals, or follows code.
    const bool afterCode = (state & CodeContext) != 0;
    // Inside an SQL comment or literal that no code line precedes, a line that looks like an
    // assignment still stays SQL.
    if ((state & CodeLiteralOpen) || ((sql == Normal || afterCode) && isCodeLine(line, afterCode)))
        return colourCodeLine(line, state, runs);
    // A blank line keeps the program-code context; any other SQL line ends it.
    const int code = firstNonBlank(line) == line.size() ? state & CodeContext : 0;
    size_t slash = 0;
    // Only in Normal context. The line holds a "/", so code is 0 and the next line starts in state
    // 0.
    if (sql == Normal && isTerminatorLine(line, slash)) {
        runs.add(slash, slash + 1, SqlColour::Terminator);
        return code;
    }
    bool lineComment = false;
    return colourSqlPart(line, 0, line.size(), sql, lineComment, runs) | code;
}

} // namespace

bool isSqlKeyword(std::string_view word) {
    // Built on the first call and only read afterwards. Sorting the copy gives binary_search the
    // order it needs, whatever the order of the array.
    static const std::vector<std::string_view> sorted = [] {
        std::vector<std::string_view> words(std::begin(Keywords), std::end(Keywords));
        std::sort(words.begin(), words.end());
        return words;
    }();
    // The longest reserved words are 10 bytes long. Longer words return false before the copy,
    // which keeps it inside the buffer.
    constexpr size_t Longest = 10;
    if (word.size() > Longest)
        return false;
    char upper[Longest];
    for (size_t k = 0; k < word.size(); ++k) {
        char c = word[k];
        // Only ASCII a to z is raised; every other byte, including those of 0x80 and above, is
        // compared unchanged.
        upper[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return std::binary_search(sorted.begin(), sorted.end(), std::string_view(upper, word.size()));
}

int colourSqlLine(std::string_view line, int state, std::vector<ColourRun>& runs) {
    return colourLineAt(line, state, runs, 0);
}

// Lines end at CR, and an LF right after a CR is skipped. A lone LF stays inside its line, where
// it is a blank. For "a\r\nb", line "a" starts at 0 and "b" at 3. An empty text, or one ending in
// CR, still colours a final empty line, which adds no run.
std::vector<ColourRun> colourSql(std::string_view text) {
    std::vector<ColourRun> runs;
    int state = 0;
    size_t start = 0;
    while (true) {
        const size_t cr = std::min(text.find('\r', start), text.size());
        state = colourLineAt(text.substr(start, cr - start), state, runs, start);
        if (cr == text.size())
            break;
        start = cr + 1;
        if (start < text.size() && text[start] == '\n')
            ++start; // the CR LF pair is the line end
    }
    return runs;
}

// The table is indexed by the underlying value of SqlColour, in the enum's order.
const unsigned* sqlPalette() {
    static constexpr unsigned Palette[SqlColourCount] = {
        0x000000, // Plain
        0x1F3F9F, // Keyword: dark blue
        0x8A4B08, // Number: brown
        0xA31515, // Literal: dark red
        0x3A7D3A, // Comment: muted green
        0x7B2D8E, // Bind: purple
        0xC0392B, // Terminator: brick red
        0x6E6E6E, // Code: grey
    };
    return Palette;
}

} // namespace tarnwick::oracle
