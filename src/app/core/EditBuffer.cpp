#include "EditBuffer.h"

#include "UntouchedBytes.h"

namespace tarnwick::editbuffer {
namespace {

std::string_view beforeEndMark(std::string_view fileBytes) {
    return fileBytes.substr(0, fileBytes.find('\x1A'));
}

} // namespace

std::optional<std::string> pathFromArguments(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && arguments.front().find("afiedt.buf") != std::string::npos)
        return arguments.front();
    return std::nullopt;
}

std::string editorTextFromFile(std::string_view fileBytes) {
    std::string text;
    text.reserve(fileBytes.size() + fileBytes.size() / 16);
    for (char c : fileBytes) {
        if (c == '\x1A')
            break;
        if (c == '\r')
            continue;
        if (c == '\n')
            text += '\r';
        text += c;
    }
    text.resize(text.size() > 3 ? text.size() - 3 : 0);
    return text;
}

LineEnd lineEndOf(std::string_view fileBytes) {
    std::string_view text = beforeEndMark(fileBytes);
    size_t lfAlone = 0, crLf = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            ++(i > 0 && text[i - 1] == '\r' ? crLf : lfAlone);
    return lfAlone > crLf ? LineEnd::Lf : LineEnd::CrLf;
}

std::string fileFromEditorText(std::string_view editorText, LineEnd lineEnd) {
    std::string_view end = lineEnd == LineEnd::Lf ? "\n" : "\r\n";
    std::string file;
    file.reserve(editorText.size() + 5);
    for (size_t i = 0; i < editorText.size(); ++i) {
        if (lineEnd == LineEnd::Lf && editorText[i] == '\r' && i + 1 < editorText.size() &&
            editorText[i + 1] == '\n')
            continue;
        file += editorText[i];
    }
    if (editorText.empty() || editorText.back() != '\n')
        file += end;
    file += '/';
    file += end;
    return file;
}

std::string savedFile(std::string_view editorText, std::string_view originalFile,
                      const TextEncoding& encoding) {
    return restoreUntouched(beforeEndMark(originalFile),
                            fileFromEditorText(editorText, lineEndOf(originalFile)), encoding);
}

} // namespace tarnwick::editbuffer
