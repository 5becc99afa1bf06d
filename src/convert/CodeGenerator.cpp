#include "CodeGenerator.h"

#include <cstring>

namespace tarnwick::convert {
namespace {

// The pieces of text one style wraps around the SQL lines.
struct Pieces {
    std::string header;
    std::string linePrefix;       // before the collected line
    std::string lineSuffix;       // after it, for every line but Ostrand's last
    std::string finalSuffix = {}; // Ostrand only: closes the last element, always written
    const char* refusal = "";
};

Pieces piecesFor(CodeStyle style, std::string_view variableName) {
    const std::string v(variableName);
    switch (style) {
    case CodeStyle::VisualBasic:
        return {.header = v + " = \"\"\r\n",
                .linePrefix = v + " = " + v + " & \"",
                .lineSuffix = " \"\r\n",
                .refusal = "既にVisual Basicコードの可能性があります"};
    case CodeStyle::Cpp:
        return {.header = v + "  = \"\";\r\n",
                .linePrefix = v + " += \"",
                .lineSuffix = " \";\r\n",
                .refusal = "既にC++コードの可能性があります"};
    case CodeStyle::Ostrand:
        break;
    }
    return {.header = "print( \r\n",
            .linePrefix = "\t\"",
            .lineSuffix = " \",\r\n",
            .finalSuffix = " \"\r\n);\r\n",
            .refusal = "既にOstrandコードの可能性があります"};
}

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

// Builds the code line by line. `pending_` holds the bytes (CR removed) of
// blank lines since the last emitted line; they start the next literal.
// The suffix of one line and the prefix of the next go out as one piece.
class Emitter {
public:
    Emitter(const Pieces& pieces, std::string& out)
        : pieces_(pieces), joint_(pieces.lineSuffix + pieces.linePrefix), out_(out) {}

    // One line of SQL without its LF; `last` when no LF followed it.
    void line(std::string_view bytes, bool last) {
        std::string_view trimmed = rightTrimBytes(bytes);
        if (!pending_.empty() || containsCr(trimmed)) {
            appendWithoutCr(pending_, bytes);
            trimmed = rightTrimBytes(pending_);
        }
        if (last && !pieces_.finalSuffix.empty()) {
            emit(trimmed);
            out_.append(pieces_.finalSuffix);
            open_ = false;
        } else if (!trimmed.empty()) {
            emit(trimmed);
        } else if (pending_.empty()) {
            // A blank line: its bytes move to the next emitted line.
            appendWithoutCr(pending_, bytes);
        }
    }

    // Closes the last emitted line.
    void finish() {
        if (open_)
            out_.append(pieces_.lineSuffix);
    }

private:
    void emit(std::string_view collected) {
        out_.append(open_ ? joint_ : pieces_.linePrefix);
        out_.append(collected);
        open_ = true;
        pending_.clear();
    }

    const Pieces& pieces_;
    const std::string joint_;
    std::string& out_;
    std::string pending_;
    bool open_ = false; // a line is out whose suffix is not
};

} // namespace

Conversion generateCode(CodeStyle style, std::string_view sql, std::string_view variableName) {
    const Pieces pieces = piecesFor(style, variableName);
    if (sql.find('"') != std::string_view::npos)
        return {true, pieces.refusal};

    Conversion result;
    std::string& out = result.text;
    // Room for lines at least as long as the code around them; text with
    // shorter lines makes the string grow. Counting the lines first would
    // cost a pass as long as the conversion itself.
    out.reserve(pieces.header.size() + 2 * sql.size() + pieces.linePrefix.size() +
                pieces.lineSuffix.size() + pieces.finalSuffix.size());
    out.append(pieces.header);

    Emitter emitter(pieces, out);
    const char* p = sql.data();
    const char* const end = p + sql.size();
    for (;;) {
        const char* lf = findByte(p, end, '\n');
        if (!lf) {
            emitter.line(std::string_view(p, static_cast<size_t>(end - p)), true);
            break;
        }
        emitter.line(std::string_view(p, static_cast<size_t>(lf - p)), false);
        p = lf + 1;
    }
    emitter.finish();
    return result;
}

} // namespace tarnwick::convert
