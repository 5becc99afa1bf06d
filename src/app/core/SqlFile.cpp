/*
 * Recognises a single .sql argument that is not an edit buffer, turns every line end of the file
 * into CR LF for the editor, and turns the editor's text back into file bytes with the original's
 * line end before restoreUntouched() puts unedited lines back. savedFile() needs the same original
 * bytes that editorTextFromFile() was given.
 */
#include "SqlFile.h"

#include "EditBuffer.h"
#include "UntouchedBytes.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::sqlfile {

std::optional<std::string> pathFromArguments(const std::vector<std::string>& arguments) {
    // The edit-buffer check comes first, so an argument it claims is never taken as a .sql file.
    if (arguments.size() != 1 || editbuffer::pathFromArguments(arguments))
        return std::nullopt;
    const std::string& path = arguments.front();
    std::string_view name = path;
    // With no "/", find_last_of gives npos and npos + 1 wraps to 0, so the whole argument is the
    // name; min keeps the count in range.
    name.remove_prefix(std::min(name.size(), name.find_last_of('/') + 1));
    static constexpr std::string_view extension = ".sql";
    // A name of only ".sql" or shorter is refused: at least one character must come before the
    // extension.
    if (name.size() <= extension.size())
        return std::nullopt;
    std::string_view tail = name.substr(name.size() - extension.size());
    // Only the name's characters are lowered; the extension is already lowercase, so ".SQL" and
    // ".Sql" match.
    if (!std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
        return std::nullopt;
    return path;
}

std::string editorTextFromFile(std::string_view fileBytes) {
    std::string text;
    // The extra sixteenth leaves room for LFs that widen to CR LF.
    text.reserve(fileBytes.size() + fileBytes.size() / 16);
    for (size_t i = 0; i < fileBytes.size(); ++i) {
        char c = fileBytes[i];
        if (c == '\r') {
            text += "\r\n";
            // A CR followed by LF is one line end: "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n".
            if (i + 1 < fileBytes.size() && fileBytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

std::string savedFile(std::string_view editorText, std::string_view originalFile,
                      const TextEncoding& encoding) {
    bool lf = editbuffer::lineEndOf(originalFile) == editbuffer::LineEnd::Lf;
    std::string file;
    file.reserve(editorText.size());
    for (size_t i = 0; i < editorText.size(); ++i) {
        // For an LF original each CR of a CR LF pair is dropped; a CR not followed by LF stays.
        // Otherwise every byte is copied.
        if (lf && editorText[i] == '\r' && i + 1 < editorText.size() && editorText[i + 1] == '\n')
            continue;
        file += editorText[i];
    }
    return restoreUntouched(originalFile, file, encoding);
}

} // namespace tarnwick::sqlfile
