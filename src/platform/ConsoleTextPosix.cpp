#include "ConsoleText.h"

#include <langinfo.h>

namespace tarnwick::platform {

std::string consoleCharset(StandardStream) {
    const char* codeset = nl_langinfo(CODESET);
    return codeset ? codeset : "";
}

} // namespace tarnwick::platform
