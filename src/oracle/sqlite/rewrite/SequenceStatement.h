#pragma once
// CREATE SEQUENCE, ALTER SEQUENCE and DROP SEQUENCE read into their parts,
// for Sequences (Sequences.h) to carry out.
//
//   CREATE SEQUENCE [owner.]name [START WITH n] [INCREMENT BY n]
//       [MINVALUE n | NOMINVALUE] [MAXVALUE n | NOMAXVALUE]
//       [CYCLE | NOCYCLE] [CACHE n | NOCACHE] [ORDER | NOORDER]
//   ALTER SEQUENCE [owner.]name  (the same options but START WITH)
//   DROP SEQUENCE [owner.]name
//
// Names as Oracle keeps them: upper case unless quoted. Numbers are whole
// and of at most 28 digits, as Oracle's sequence parameters; they are kept
// as 128-bit integers, which hold them and every sum of two of them.
// Malformed text is refused with RefusedStatement at the offending token
// (ORA-04001 for a number that is not whole, ORA-04003 for one too long,
// ORA-02283 for START WITH in ALTER, ORA-02286 for an ALTER without
// options). Pure functions; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::sql {
struct Token;
enum class TokenKind;
} // namespace tarnwick::sql

namespace tarnwick::oracle::sqlite {

using SequenceNumber = __int128;

std::string sequenceNumberText(SequenceNumber n);
// A whole number of at most 38 digits with an optional sign; nullopt for
// anything else.
std::optional<SequenceNumber> parseSequenceNumber(std::string_view text);

struct SequenceOptions {
    std::optional<SequenceNumber> start, increment, minValue, maxValue;
    bool noMinValue = false, noMaxValue = false;
    std::optional<bool> cycle, order;
    std::optional<SequenceNumber> cache; // 0 for NOCACHE
    bool any() const {
        return start || increment || minValue || maxValue || noMinValue || noMaxValue || cycle ||
               order || cache;
    }
};

struct SequenceStatement {
    enum class Kind { Create, Alter, Drop };
    Kind kind = Kind::Create;
    std::string owner; // empty when not given
    std::string name;
    size_t nameOffset = 0; // of the (owner or) name in the text
    SequenceOptions options;
};

// A sequence's NEXTVAL or CURRVAL in a statement: [owner.]name at `offset`.
struct SequenceUse {
    std::string owner; // empty when not given
    std::string name;
    size_t offset = 0;
    bool next = false; // NEXTVAL, not CURRVAL
};

// The name a Word or QuotedName token stands for: a word in upper case, a
// quoted name ("a""b") as written between its quotes.
std::string oracleName(std::string_view tokenText, sql::TokenKind kind);

// The statement read from `utf8` cut into `tokens` (without trivia), when
// it is CREATE, ALTER or DROP SEQUENCE; nullopt for any other statement.
// Throws RefusedStatement.
std::optional<SequenceStatement> readSequenceStatement(std::string_view utf8,
                                                       const std::vector<sql::Token>& tokens);

} // namespace tarnwick::oracle::sqlite
