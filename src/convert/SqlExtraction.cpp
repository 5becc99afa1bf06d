#include "SqlExtraction.h"

#include "ByteScan.h"
#include "OutputCursor.h"
#include "WideScan.h"

namespace tarnwick::convert {
namespace {

bool isLineEndByte(char c) {
    return c == '\r' || c == '\n';
}

// Room a piece of `bytes` needs: every output byte is an input byte, but
// for the two of a line-end run held from the piece before, and the vector
// scans may write a block's width past the end.
size_t roomFor(size_t bytes) {
    return bytes + 2 + wide::BlockBytes;
}

const bool WideBlocks = wide::available();

} // namespace

Conversion extractSql(std::string_view code) {
    if (SqlExtractor::refuses(code))
        return {true, SqlExtractor::refusalMessage()};

    Conversion result;
    SqlExtractor extractor;
    extractor.feed(code, result.text);
    extractor.finish(result.text);
    return result;
}

bool SqlExtractor::refuses(std::string_view code) {
    return code.find('"') == std::string_view::npos;
}

const char* SqlExtractor::refusalMessage() {
    return "既にSQLのみの可能性があります";
}

void SqlExtractor::feed(std::string_view chunk, std::string& out) {
    OutputCursor cursor(out);
    cursor.moveTo(
        feedInto(chunk.data(), chunk.data() + chunk.size(), cursor.room(roomFor(chunk.size()))));
}

void SqlExtractor::feed(std::string_view chunk, ByteBuffer& out) {
    OutputCursor cursor(out);
    cursor.moveTo(
        feedInto(chunk.data(), chunk.data() + chunk.size(), cursor.room(roomFor(chunk.size()))));
}

void SqlExtractor::finish(std::string& out) {
    OutputCursor cursor(out);
    cursor.moveTo(finishInto(cursor.room(roomFor(0))));
}

void SqlExtractor::finish(ByteBuffer& out) {
    OutputCursor cursor(out);
    cursor.moveTo(finishInto(cursor.room(roomFor(0))));
}

char* SqlExtractor::feedInto(const char* p, const char* end, char* o) {
    while (p < end) {
        switch (state_) {
        case State::Code:
        case State::Literal:
            p = scanCode(p, end, o);
            break;
        case State::Slash:
            // The byte after the slash decides; a lone slash is dropped.
            state_ = State::Code;
            if (*p == '/') {
                state_ = State::Comment;
                ++p;
            }
            break;
        case State::Comment:
            p = scan::find<'\r', '\n'>(p, end);
            if (p < end) {
                state_ = State::LineEndRun;
                runLength_ = 0;
            }
            break;
        case State::LineEndRun:
            p = takeLineEndRun(p, end);
            if (p < end)
                o = endLineEndRun(o);
            break;
        }
    }
    return o;
}

char* SqlExtractor::finishInto(char* o) {
    // A run that reaches the end of the text still leaves its last bytes; a
    // comment without a line end, a lone slash or an open literal leave
    // nothing more.
    if (state_ == State::LineEndRun)
        o = endLineEndRun(o);
    state_ = State::Code;
    return o;
}

// Runs through literals and the code between them until a comment starts
// (returns the position after its mark) or the piece ends.
const char* SqlExtractor::scanCode(const char* p, const char* end, char*& o) {
    bool inString = state_ == State::Literal;
    while (p < end) {
        if (WideBlocks && end - p >= static_cast<std::ptrdiff_t>(wide::BlockBytes)) {
            p = wide::extractBlocks(p, end, o, inString);
            if (p == end)
                break;
        }
        if (inString) {
            // Inside a literal every byte but the quote survives, line ends
            // and comment marks included.
            p = scan::copyUntil<'"'>(p, end, o);
            if (p == end)
                break;
            inString = false;
            ++p;
            continue;
        }
        // Outside, only the quote, the comment starters and the line-end
        // bytes matter; everything else is dropped.
        p = scan::find<'"', '\'', '/', '\r', '\n'>(p, end);
        if (p == end)
            break;
        switch (*p) {
        case '"':
            inString = true;
            ++p;
            break;
        case '\r':
        case '\n':
            *o++ = *p++;
            break;
        case '/':
            if (p + 1 == end) {
                state_ = State::Slash;
                return end;
            }
            if (p[1] != '/') {
                ++p;
                break;
            }
            state_ = State::Comment;
            return p + 2;
        default: // apostrophe
            state_ = State::Comment;
            return p + 1;
        }
    }
    state_ = inString ? State::Literal : State::Code;
    return p;
}

// Takes the line-end bytes at `p`; returns the first other byte or `end`.
const char* SqlExtractor::takeLineEndRun(const char* p, const char* end) {
    for (; p < end && isLineEndByte(*p); ++p) {
        runTail_[0] = runTail_[1];
        runTail_[1] = *p;
        if (runLength_ < 2)
            ++runLength_;
    }
    return p;
}

// The scan resumes at the run's last two bytes: being line ends, they are
// kept, and the code goes on after them.
char* SqlExtractor::endLineEndRun(char* o) {
    for (int k = 2 - runLength_; k < 2; ++k)
        *o++ = runTail_[k];
    runLength_ = 0;
    state_ = State::Code;
    return o;
}

} // namespace tarnwick::convert
