#pragma once
// A statement the engine will not run because it cannot give Oracle's
// result for it (StatementText.h) or because Oracle would refuse it too
// (SequenceStatement.h, Sequences.h): a Japanese message naming the
// construct, and where it starts.
// Value; any thread.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace tarnwick::oracle::sqlite {

class RefusedStatement : public std::runtime_error {
public:
    // offset: in the UTF-8 form of the caller's text; message: UTF-8.
    RefusedStatement(const std::string& message, size_t offset)
        : std::runtime_error(message), offset_(offset) {}
    size_t offset() const { return offset_; }

private:
    size_t offset_;
};

} // namespace tarnwick::oracle::sqlite
