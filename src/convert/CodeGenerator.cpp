#include "CodeGenerator.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::convert {
namespace {

bool isTrimmedByte(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// `text` without its trailing bytes <= 0x20. Double-byte CP932 characters
// are never cut, since none of their bytes is that low. The text trimmed at
// both ends is empty exactly when this is.
std::string_view rightTrimBytes(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && isTrimmedByte(text[end - 1]))
        --end;
    return text.substr(0, end);
}

// First `c` in [p, end), or nullptr; safe for an empty range at nullptr.
const char* findByte(const char* p, const char* end, char c) {
    if (p == end)
        return nullptr;
    return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
}

// First CR or LF in [p, end), or `end`. One pass instead of a memchr for
// each byte: most lines end in CR LF, so the first hit settles both where
// the line ends and that no CR stands inside it.
const char* findCrOrLf(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (hits != 0)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

bool containsCr(std::string_view text) {
    return findByte(text.data(), text.data() + text.size(), '\r') != nullptr;
}

void appendWithoutCr(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const size_t cr = text.find('\r');
        out.append(text.substr(0, cr));
        if (cr == std::string_view::npos)
            break;
        text.remove_prefix(cr + 1);
    }
}

// Appends to a string through a raw cursor: room is made in steps (resize
// zero-fills a step, which costs far less than an append call per line),
// and close() cuts off what was not used.
class Cursor {
public:
    explicit Cursor(std::string& out) : out_(out), at_(out.size()) {}
    char* room(size_t n) {
        if (out_.size() - at_ < n)
            out_.resize(at_ + (n > Step ? n : Step));
        return out_.data() + at_;
    }
    void advance(size_t n) { at_ += n; }
    void close() { out_.resize(at_); }
    // Goes on after what others appended since close().
    void reopen() { at_ = out_.size(); }

private:
    static constexpr size_t Step = size_t{64} << 10;
    std::string& out_;
    size_t at_;
};

} // namespace

Conversion generateCode(CodeStyle style, std::string_view sql, std::string_view variableName) {
    CodeGenerator generator(style, variableName);
    if (CodeGenerator::refuses(sql))
        return {true, generator.refusalMessage()};

    Conversion result;
    // Counting the lines first to size the output exactly would cost a pass
    // as long as the conversion itself.
    result.text.reserve(generator.outputSizeHint(sql.size()));
    generator.feed(sql, result.text);
    generator.finish(result.text);
    return result;
}

CodeGenerator::CodeGenerator(CodeStyle style, std::string_view variableName) {
    const std::string v(variableName);
    switch (style) {
    case CodeStyle::VisualBasic:
        header_ = v + " = \"\"\r\n";
        linePrefix_ = v + " = " + v + " & \"";
        lineSuffix_ = " \"\r\n";
        refusal_ = "既にVisual Basicコードの可能性があります";
        break;
    case CodeStyle::Cpp:
        header_ = v + "  = \"\";\r\n";
        linePrefix_ = v + " += \"";
        lineSuffix_ = " \";\r\n";
        refusal_ = "既にC++コードの可能性があります";
        break;
    case CodeStyle::Ostrand:
        header_ = "print( \r\n";
        linePrefix_ = "\t\"";
        lineSuffix_ = " \",\r\n";
        finalSuffix_ = " \"\r\n);\r\n";
        refusal_ = "既にOstrandコードの可能性があります";
        break;
    }
    joint_ = lineSuffix_ + linePrefix_;
}

bool CodeGenerator::refuses(std::string_view sql) {
    return sql.find('"') != std::string_view::npos;
}

size_t CodeGenerator::outputSizeHint(size_t sqlBytes) const {
    return header_.size() + 2 * sqlBytes + linePrefix_.size() + lineSuffix_.size() +
           finalSuffix_.size();
}

void CodeGenerator::feed(std::string_view chunk, std::string& out) {
    if (!started_) {
        out.append(header_);
        started_ = true;
    }
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    if (!partial_.empty() || streaming_) {
        const char* lf = findByte(p, end, '\n');
        if (!lf) {
            holdPartial({p, static_cast<size_t>(end - p)}, out);
            return;
        }
        if (streaming_)
            endStreamedLine({p, static_cast<size_t>(lf - p)}, out);
        else {
            partial_.append(p, lf);
            line(partial_, false, false, out);
        }
        partial_.clear();
        p = lf + 1;
    }
    // Whole lines without a CR inside go out through a raw cursor: the
    // common case, as line() would emit them; the rest through line().
    Cursor cursor(out);
    for (;;) {
        const char* lf = findCrOrLf(p, end);
        bool crFree = true;
        if (lf < end && *lf == '\r') {
            if (lf + 1 < end && lf[1] == '\n') {
                ++lf; // the line's only CR is its last byte
            } else {
                lf = findByte(lf + 1, end, '\n');
                crFree = false;
            }
        }
        if (!lf || lf == end) {
            cursor.close();
            holdPartial({p, static_cast<size_t>(end - p)}, out);
            return;
        }
        const std::string_view bytes(p, static_cast<size_t>(lf - p));
        p = lf + 1;
        if (!crFree) {
            cursor.close();
            line(bytes, false, false, out);
            cursor.reopen();
            continue;
        }
        const std::string_view trimmed = rightTrimBytes(bytes);
        if (trimmed.empty()) {
            // A blank line: its bytes move to the next emitted line.
            appendWithoutCr(pending_, bytes);
            continue;
        }
        const std::string& lead = open_ ? joint_ : linePrefix_;
        const size_t length = lead.size() + pending_.size() + trimmed.size();
        char* o = cursor.room(length);
        std::memcpy(o, lead.data(), lead.size());
        o += lead.size();
        if (!pending_.empty()) {
            std::memcpy(o, pending_.data(), pending_.size());
            o += pending_.size();
            pending_.clear();
        }
        std::memcpy(o, trimmed.data(), trimmed.size());
        cursor.advance(length);
        open_ = true;
    }
}

void CodeGenerator::finish(std::string& out) {
    if (!started_)
        out.append(header_);
    if (streaming_) {
        // The held bytes are the line's trailing ones, trimmed away.
        streaming_ = false;
        if (!finalSuffix_.empty()) {
            out.append(finalSuffix_);
            open_ = false;
        }
    } else {
        line(partial_, true, false, out);
    }
    if (open_)
        out.append(lineSuffix_);
    started_ = false;
    open_ = false;
    partial_.clear();
    pending_.clear();
}

// `bytes` continue a line that no LF has ended yet. Once the line is known
// not to be blank, what is sure to be emitted goes out at once and only its
// trailing bytes <= 0x20 are held, so a long line takes no memory of its own.
void CodeGenerator::holdPartial(std::string_view bytes, std::string& out) {
    const std::string_view kept = rightTrimBytes(bytes);
    if (kept.empty()) {
        partial_.append(bytes);
        return;
    }
    if (!streaming_) {
        out.append(open_ ? joint_ : linePrefix_);
        out.append(pending_);
        pending_.clear();
        open_ = true;
        streaming_ = true;
    }
    appendWithoutCr(out, partial_); // held bytes that turned out not to be trailing
    partial_.clear();
    appendWithoutCr(out, kept);
    partial_.append(bytes.substr(kept.size()));
}

// The rest of a streamed line, up to its LF (excluded).
void CodeGenerator::endStreamedLine(std::string_view rest, std::string& out) {
    const std::string_view kept = rightTrimBytes(rest);
    if (!kept.empty()) {
        appendWithoutCr(out, partial_);
        appendWithoutCr(out, kept);
    }
    streaming_ = false;
}

// One line of SQL without its LF; `last` when no LF followed it, `crFree`
// when no CR stands before its last byte.
void CodeGenerator::line(std::string_view bytes, bool last, bool crFree, std::string& out) {
    std::string_view trimmed = rightTrimBytes(bytes);
    if (!crFree && containsCr(trimmed)) {
        // The CRs inside go; those among the trailing bytes went with them.
        collected_.clear();
        appendWithoutCr(collected_, trimmed);
        trimmed = collected_;
    }
    const bool closes = last && !finalSuffix_.empty();
    if (trimmed.empty()) {
        if (!closes) {
            // A blank line: its bytes move to the next emitted line.
            appendWithoutCr(pending_, bytes);
            return;
        }
        pending_.clear(); // a blank last element holds no blank-line bytes
    }
    emitLine(trimmed, out);
    if (closes) {
        out.append(finalSuffix_);
        open_ = false;
    }
}

// The suffix of one line and the prefix of the next go out as one piece.
void CodeGenerator::emitLine(std::string_view trimmed, std::string& out) {
    out.append(open_ ? joint_ : linePrefix_);
    if (!pending_.empty()) {
        out.append(pending_);
        pending_.clear();
    }
    out.append(trimmed);
    open_ = true;
}

} // namespace tarnwick::convert
