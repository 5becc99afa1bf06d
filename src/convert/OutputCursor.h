#pragma once
// Writes a conversion's output at the end of a std::string or a ByteBuffer
// through a raw pointer: the scan asks for room once per line or piece (a
// compare), writes there, and moves the cursor; only growing the target
// costs a call. Room handed out may be written past what the cursor is
// then moved over (wide stores of a vector scan); those bytes are never
// part of the output.
//
// Contract: room(n) gives at least n writable bytes at the cursor (valid
// until the next room() call); at() is the cursor, moveTo(p) sets it to a
// point in the room last given (forwards or back, not before the cursor's
// start); put() copies bytes at the cursor. close() (also run by the
// destructor) makes the bytes before the cursor the target's new end: a
// std::string is cut to them (its growth zero-fills, in doubling steps), a
// ByteBuffer advances over them (its growth never fills).
// Thread: a plain value used by one thread, for the time of one call.
#include "ByteBuffer.h"

#include <cstring>
#include <string>
#include <string_view>

namespace tarnwick::convert {

class OutputCursor {
public:
    explicit OutputCursor(std::string& out) : string_(&out) {
        at_ = limit_ = out.data() + out.size();
    }
    explicit OutputCursor(ByteBuffer& out) : buffer_(&out) { at_ = limit_ = out.room(0); }
    ~OutputCursor() { close(); }
    OutputCursor(const OutputCursor&) = delete;
    OutputCursor& operator=(const OutputCursor&) = delete;

    char* room(size_t n) {
        if (static_cast<size_t>(limit_ - at_) < n)
            grow(n);
        return at_;
    }
    char* at() const { return at_; }
    void moveTo(char* p) { at_ = p; }
    void put(std::string_view bytes) {
        char* o = room(bytes.size());
        if (!bytes.empty())
            std::memcpy(o, bytes.data(), bytes.size());
        at_ = o + bytes.size();
    }
    void close() {
        if (string_)
            string_->resize(static_cast<size_t>(at_ - string_->data()));
        else if (buffer_ && at_ != buffer_->data() + buffer_->size())
            buffer_->advance(static_cast<size_t>(at_ - (buffer_->data() + buffer_->size())));
        limit_ = at_;
    }

private:
    void grow(size_t n) {
        if (string_) {
            const size_t used = static_cast<size_t>(at_ - string_->data());
            size_t size = string_->size() * 2;
            if (size < used + n)
                size = used + n;
            if (size < 4096)
                size = 4096;
            string_->resize(size);
            at_ = string_->data() + used;
            limit_ = string_->data() + string_->size();
        } else {
            const size_t used = static_cast<size_t>(at_ - (buffer_->data() + buffer_->size()));
            char* base = buffer_->room(used + n);
            at_ = base + used;
            limit_ = base + (buffer_->capacity() - buffer_->size());
        }
    }

    std::string* string_ = nullptr;
    ByteBuffer* buffer_ = nullptr;
    char* at_ = nullptr;
    char* limit_ = nullptr;
};

} // namespace tarnwick::convert
