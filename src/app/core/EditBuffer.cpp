#include "EditBuffer.h"

namespace tarnwick::editbuffer {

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

std::string fileFromEditorText(std::string_view editorText) {
    std::string file(editorText);
    file += !editorText.empty() && editorText.back() == '\n' ? "/\r\n" : "\r\n/\r\n";
    return file;
}

} // namespace tarnwick::editbuffer
