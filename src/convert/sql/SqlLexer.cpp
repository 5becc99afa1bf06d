/*
 * Cuts SQL text into tokens in one left-to-right pass. lexSql looks at the current byte and the
 * one after it, chooses a kind, and push records the token and moves to its end. Each branch
 * consumes at least one byte, so the loop ends and the tokens cover the text in order with no
 * gaps. quotedEnd finds where strings and quoted names end, and sameWord compares a token's text
 * with an upper-case word.
 */
#include "SqlLexer.h"

#include "Cp932Bytes.h"

namespace tarnwick::sql {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isWordStart(char c) {
    auto b = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above start words, so every byte of a multi-byte UTF-8 character is a word
    // byte.
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 0x80;
}

bool isWordByte(char c) {
    return isWordStart(c) || isDigit(c) || c == '$' || c == '#';
}

// The end of a quoted run opened at i by `open`, closed by `close`; a
// doubled closing quote stands for one (not for "]").
size_t quotedEnd(std::string_view s, size_t i, char close) {
    // Scanning starts after the opening byte. "'it''s'" ends after its last quote, but "[a]]" ends
    // at the first "]", since brackets are never doubled. Unterminated, the run ends at the text
    // size.
    size_t j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

} // namespace

// A length mismatch fails at once; otherwise each byte of text passes through cp932::upperAscii
// and is compared with upperWord.
bool sameWord(std::string_view text, std::string_view upperWord) {
    if (text.size() != upperWord.size())
        return false;
    for (size_t k = 0; k < text.size(); ++k) {
        if (cp932::upperAscii(text[k]) != upperWord[k])
            return false;
    }
    return true;
}

std::vector<Token> lexSql(std::string_view s) {
    // Cutting the text at UINT32_MAX bytes keeps every start and length within the 32-bit Token
    // fields.
    s = s.substr(0, UINT32_MAX);
    std::vector<Token> tokens;
    tokens.reserve(s.size() / 4 + 4);
    size_t i = 0;
    auto push = [&](TokenKind kind, size_t end) {
        tokens.push_back(
            {kind, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end - i)});
        // push records i as the start and moves i to end; every branch passes an end beyond i.
        i = end;
    };
    while (i < s.size()) {
        char c = s[i];
        char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (isBlank(c)) {
            size_t j = i + 1;
            while (j < s.size() && isBlank(s[j]))
                ++j;
            push(TokenKind::Blank, j);
        } else if (c == '-' && next == '-') {
            size_t j = i + 2;
            // A lone LF also ends the comment here, and the break itself is left for the next
            // Blank token.
            while (j < s.size() && s[j] != '\n' && s[j] != '\r')
                ++j;
            push(TokenKind::Comment, j);
        } else if (c == '/' && next == '*') {
            size_t end = s.find("*/", i + 2);
            push(TokenKind::Comment, end == std::string_view::npos ? s.size() : end + 2);
        } else if (c == '\'') {
            push(TokenKind::String, quotedEnd(s, i, '\''));
        } else if (c == '"' || c == '`' || c == '[') {
            push(TokenKind::QuotedName, quotedEnd(s, i, c == '[' ? ']' : c));
        } else if (isDigit(c) || (c == '.' && isDigit(next))) {
            size_t j = i;
            while (j < s.size() && isDigit(s[j]))
                ++j;
            if (j < s.size() && s[j] == '.') {
                ++j;
                while (j < s.size() && isDigit(s[j]))
                    ++j;
            }
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
                size_t k = j + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-'))
                    ++k;
                // The exponent is taken only when a digit follows the E and its sign: "1e" gives
                // the Number "1" and then the Word "e".
                if (k < s.size() && isDigit(s[k])) {
                    while (k < s.size() && isDigit(s[k]))
                        ++k;
                    j = k;
                }
            }
            push(TokenKind::Number, j);
        } else if (isWordStart(c)) {
            size_t j = i + 1;
            while (j < s.size() && isWordByte(s[j]))
                ++j;
            push(TokenKind::Word, j);
        } else if (c == ':' && (isWordByte(next) && next != '$' && next != '#')) {
            size_t j = i + 1;
            while (j < s.size() && (isWordStart(s[j]) || isDigit(s[j])))
                ++j;
            push(TokenKind::Parameter, j);
        } else if (c == '?') {
            push(TokenKind::Parameter, i + 1);
        } else {
            // The two-byte operators are tried before single bytes, so "<>" is one Operator.
            static constexpr std::string_view pairs[] = {
                "||", "<=", ">=", "<>", "!=", "^=", "==", "<<", ">>"};
            bool paired = false;
            for (std::string_view p : pairs) {
                if (c == p[0] && next == p[1]) {
                    push(TokenKind::Operator, i + 2);
                    paired = true;
                    break;
                }
            }
            if (!paired) {
                static constexpr std::string_view single = "+-*/%=<>|&~!^";
                // Bytes in neither list, such as "(", ",", ";" or a "." not followed by a digit,
                // become one-byte Other tokens.
                push(single.find(c) != std::string_view::npos ? TokenKind::Operator
                                                              : TokenKind::Other,
                     i + 1);
            }
        }
    }
    return tokens;
}

} // namespace tarnwick::sql
