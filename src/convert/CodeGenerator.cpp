#include "CodeGenerator.h"

#include "ByteScan.h"
#include "OutputCursor.h"

#include <cstring>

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

bool containsCr(std::string_view text) {
    return text.find('\r') != std::string_view::npos;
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

void putWithoutCr(OutputCursor& out, std::string_view text) {
    while (!text.empty()) {
        const size_t cr = text.find('\r');
        out.put(text.substr(0, cr));
        if (cr == std::string_view::npos)
            break;
        text.remove_prefix(cr + 1);
    }
}

// Copies `size` bytes of `padded`, which holds at least 32 bytes, to `o`
// (room for 32 at least): up to 32 with two fixed moves, which the
// compiler makes two vector stores, instead of a call.
char* putLead(char* o, const std::string& padded, size_t size) {
    if (size <= 32) {
        std::memcpy(o, padded.data(), 16);
        std::memcpy(o + 16, padded.data() + 16, 16);
    } else {
        std::memcpy(o, padded.data(), size);
    }
    return o + size;
}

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
    paddedPrefix_ = linePrefix_ + std::string(LeadPadding, '\0');
    paddedJoint_ = joint_ + std::string(LeadPadding, '\0');
}

bool CodeGenerator::refuses(std::string_view sql) {
    return sql.find('"') != std::string_view::npos;
}

size_t CodeGenerator::outputSizeHint(size_t sqlBytes) const {
    return header_.size() + 2 * sqlBytes + linePrefix_.size() + lineSuffix_.size() +
           finalSuffix_.size();
}

void CodeGenerator::continueText() {
    started_ = true;
    open_ = true;
    streaming_ = false;
    sawQuote_ = false;
    partial_.clear();
    pending_.clear();
}

void CodeGenerator::takeOver(bool headerOut, bool lineOpen, std::string_view blankBytesBefore) {
    started_ = headerOut;
    open_ = lineOpen;
    pending_.insert(0, blankBytesBefore);
}

void CodeGenerator::feed(std::string_view chunk, std::string& out) {
    OutputCursor cursor(out);
    feedTo(chunk, cursor);
}

void CodeGenerator::feed(std::string_view chunk, ByteBuffer& out) {
    OutputCursor cursor(out);
    feedTo(chunk, cursor);
}

void CodeGenerator::finish(std::string& out) {
    OutputCursor cursor(out);
    finishTo(cursor);
}

void CodeGenerator::finish(ByteBuffer& out) {
    OutputCursor cursor(out);
    finishTo(cursor);
}

void CodeGenerator::feedTo(std::string_view chunk, OutputCursor& out) {
    if (!started_) {
        out.put(header_);
        started_ = true;
    }
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    if (!partial_.empty() || streaming_) {
        const char* lf = scan::find<'\n'>(p, end);
        noteQuotes(p, lf);
        if (lf == end) {
            holdPartial({p, static_cast<size_t>(end - p)}, out);
            return;
        }
        if (streaming_)
            endStreamedLine({p, static_cast<size_t>(lf - p)}, out);
        else {
            partial_.append(p, lf);
            line(partial_, false, out);
        }
        partial_.clear();
        p = lf + 1;
    }
    p = wholeLines(p, end, out);
    if (p < end) {
        noteQuotes(p, end);
        holdPartial({p, static_cast<size_t>(end - p)}, out);
    }
}

void CodeGenerator::noteQuotes(const char* p, const char* end) {
    if (!sawQuote_ && p < end && std::memchr(p, '"', static_cast<size_t>(end - p)))
        sawQuote_ = true;
}

// Converts the lines of [p, end) that an LF ends; returns where the first
// line without one starts (`end` when there is none). Each line goes out as
// line() would emit it, in one pass: the lead (prefix or joint, then the
// bytes of blank lines before it) is written first, the line's bytes are
// copied after it as the scan for its LF goes (its CRs left out), and the
// cursor then steps back over the trailing bytes <= 0x20. A blank line's
// bytes stay where they were copied, after the lead, and the next line's
// bytes follow them; what is out moves only with a line that is not blank.
const char* CodeGenerator::wholeLines(const char* p, const char* end, OutputCursor& out) {
    while (p < end) {
        const bool open = open_;
        const std::string& padded = open ? paddedJoint_ : paddedPrefix_;
        const size_t leadSize = open ? joint_.size() : linePrefix_.size();
        char* const start = out.room(leadSize + LeadPadding + pending_.size() +
                                     static_cast<size_t>(end - p) + scan::VectorBytes);
        char* o = putLead(start, padded, leadSize);
        char* const text = o; // the blank-line bytes, then the line's
        if (!pending_.empty()) {
            std::memcpy(o, pending_.data(), pending_.size());
            o += pending_.size();
            pending_.clear();
        }
        for (;;) {
            char* const line = o;
            const char* q = p;
            for (;;) {
                q = scan::copyUntil<'\r', '\n', '"'>(q, end, o);
                if (q == end || *q == '\n')
                    break;
                if (*q == '"') {
                    // Copied as any byte; the caller refuses the text.
                    sawQuote_ = true;
                    *o++ = *q++;
                    continue;
                }
                if (q + 1 < end && q[1] == '\n') {
                    ++q; // CR LF, the usual line end, without another scan
                    break;
                }
                ++q; // a CR: left out
            }
            if (q == end) {
                // The line goes on in the next piece; the cursor stays at
                // `start`, and the blank-line bytes are held again.
                pending_.assign(text, line);
                return p;
            }
            p = q + 1;
            // Back over the trailing bytes <= 0x20, byte by byte: the bytes
            // were just stored, and reading them back as a vector would wait
            // for the stores.
            char* last = o;
            while (last > line && isTrimmedByte(last[-1]))
                --last;
            if (last != line) {
                open_ = true;
                out.moveTo(last);
                break;
            }
            // A blank line: its bytes stay for the next line.
        }
    }
    return p;
}

void CodeGenerator::finishTo(OutputCursor& out) {
    if (!started_)
        out.put(header_);
    if (streaming_) {
        // The held bytes are the line's trailing ones, trimmed away.
        streaming_ = false;
        if (!finalSuffix_.empty()) {
            out.put(finalSuffix_);
            open_ = false;
        }
    } else {
        line(partial_, true, out);
    }
    if (open_)
        out.put(lineSuffix_);
    started_ = false;
    open_ = false;
    sawQuote_ = false;
    partial_.clear();
    pending_.clear();
}

// `bytes` continue a line that no LF has ended yet. Once the line is known
// not to be blank, what is sure to be emitted goes out at once and only its
// trailing bytes <= 0x20 are held, so a long line takes no memory of its own.
void CodeGenerator::holdPartial(std::string_view bytes, OutputCursor& out) {
    const std::string_view kept = rightTrimBytes(bytes);
    if (kept.empty()) {
        partial_.append(bytes);
        return;
    }
    if (!streaming_) {
        out.put(open_ ? joint_ : linePrefix_);
        out.put(pending_);
        pending_.clear();
        open_ = true;
        streaming_ = true;
    }
    putWithoutCr(out, partial_); // held bytes that turned out not to be trailing
    partial_.clear();
    putWithoutCr(out, kept);
    partial_.append(bytes.substr(kept.size()));
}

// The rest of a streamed line, up to its LF (excluded).
void CodeGenerator::endStreamedLine(std::string_view rest, OutputCursor& out) {
    const std::string_view kept = rightTrimBytes(rest);
    if (!kept.empty()) {
        putWithoutCr(out, partial_);
        putWithoutCr(out, kept);
    }
    streaming_ = false;
}

// One line of SQL without its LF; `last` when no LF followed it.
void CodeGenerator::line(std::string_view bytes, bool last, OutputCursor& out) {
    std::string_view trimmed = rightTrimBytes(bytes);
    if (containsCr(trimmed)) {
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
        out.put(finalSuffix_);
        open_ = false;
    }
}

// The suffix of one line and the prefix of the next go out as one piece.
void CodeGenerator::emitLine(std::string_view trimmed, OutputCursor& out) {
    out.put(open_ ? joint_ : linePrefix_);
    if (!pending_.empty()) {
        out.put(pending_);
        pending_.clear();
    }
    out.put(trimmed);
    open_ = true;
}

} // namespace tarnwick::convert
