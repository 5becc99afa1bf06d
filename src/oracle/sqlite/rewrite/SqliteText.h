#pragma once
// A statement as SQLite receives it (toSqliteText(), StatementText.h): the
// UTF-8 text, the caller's text, the stretches that map one to the other,
// and what the statement said about sequences.
// Value; any thread.
#include "SequenceStatement.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::oracle::sqlite {

struct SqliteText {
    // A stretch of utf8 from `out` on: a copy of the caller's (UTF-8) text
    // from `in` on when `copied`, else text written for the construct at
    // `in`.
    struct Piece {
        size_t out;
        size_t in;
        bool copied;
    };
    std::string utf8;
    std::string callerUtf8; // the caller's text in UTF-8
    std::vector<Piece> pieces;
    std::vector<SequenceUse> sequenceUses;              // offsets in callerUtf8
    std::optional<SequenceStatement> sequenceStatement; // utf8 is then the caller's text
    bool rewritten() const { return utf8 != callerUtf8; }
};

} // namespace tarnwick::oracle::sqlite
