#include "SqlExtraction.h"

#include <array>
#include <cstring>

namespace tarnwick::convert {
namespace {

// Bytes that matter outside a literal: the quote, the two comment starters
// and the line-end bytes. Everything else there is dropped.
constexpr std::array<bool, 256> makeOutsideStops() {
    std::array<bool, 256> stops{};
    for (unsigned char c : {'"', '\'', '/', '\r', '\n'})
        stops[c] = true;
    return stops;
}
constexpr std::array<bool, 256> OutsideStops = makeOutsideStops();

bool isLineEndByte(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

Conversion extractSql(std::string_view code) {
    if (SqlExtractor::refuses(code))
        return {true, SqlExtractor::refusalMessage()};

    Conversion result;
    result.text.reserve(code.size());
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
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    while (p < end) {
        switch (state_) {
        case State::Code:
        case State::Literal:
            p = scanCode(p, end, out);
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
            while (p < end && !isLineEndByte(*p))
                ++p;
            if (p < end) {
                state_ = State::LineEndRun;
                runLength_ = 0;
            }
            break;
        case State::LineEndRun:
            p = takeLineEndRun(p, end);
            if (p < end)
                endLineEndRun(out);
            break;
        }
    }
}

void SqlExtractor::finish(std::string& out) {
    // A run that reaches the end of the text still leaves its last bytes; a
    // comment without a line end, a lone slash or an open literal leave
    // nothing more.
    if (state_ == State::LineEndRun)
        endLineEndRun(out);
    state_ = State::Code;
}

// Runs through literals and the code between them until a comment starts
// (returns the position after its mark) or the piece ends.
const char* SqlExtractor::scanCode(const char* p, const char* end, std::string& out) {
    bool inString = state_ == State::Literal;
    while (p < end) {
        if (inString) {
            // Inside a literal every byte but the quote survives, line ends
            // and comment marks included.
            const void* quote = std::memchr(p, '"', static_cast<size_t>(end - p));
            if (!quote) {
                out.append(p, end);
                p = end;
                break;
            }
            const char* q = static_cast<const char*>(quote);
            out.append(p, q);
            inString = false;
            p = q + 1;
            continue;
        }
        while (p < end && !OutsideStops[static_cast<unsigned char>(*p)])
            ++p;
        if (p == end)
            break;
        switch (*p) {
        case '"':
            inString = true;
            ++p;
            break;
        case '\r':
        case '\n':
            out.push_back(*p);
            ++p;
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
void SqlExtractor::endLineEndRun(std::string& out) {
    out.append(runTail_ + (2 - runLength_), runLength_);
    runLength_ = 0;
    state_ = State::Code;
}

} // namespace tarnwick::convert
