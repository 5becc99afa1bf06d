#pragma once
// Beside an exception whose what() is text in a known character set (the
// database interface's errors, in the session's set), so that the report
// that shows it reads it in that set.
// Thread: value type, any thread.
#include "TextEncoding.h"

namespace tarnwick {

class EncodedMessage {
public:
    explicit EncodedMessage(TextEncoding encoding) : encoding_(encoding) {}
    virtual ~EncodedMessage() = default;
    TextEncoding messageEncoding() const { return encoding_; }

private:
    TextEncoding encoding_;
};

} // namespace tarnwick
