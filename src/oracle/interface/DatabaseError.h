#pragma once
// Thrown by every failing call into the database interface. what() is the
// error text in the character set it names (messageEncoding()): the
// session's set for what the server (or the engine in its place) said about
// a statement, CP932 for the engines' own texts (the default). The database
// object keeps the server error for LastServerErrText/Pos as well.
// Thread: any.
#include "EncodedMessage.h"

#include <stdexcept>
#include <string>

namespace tarnwick::oracle {

class DatabaseError : public std::runtime_error, public EncodedMessage {
public:
    explicit DatabaseError(const std::string& text,
                           TextEncoding encoding = TextEncoding::shiftJis())
        : std::runtime_error(text), EncodedMessage(encoding) {}
};

// A long call ended early by Database::interrupt() (a stop request).
class InterruptedError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace tarnwick::oracle
