#include "SharedLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace tarnwick::platform {

namespace {

// Why a path must not reach the loader, or empty: the loader opens what it
// is given and waits on a FIFO for a writer that never comes.
std::string notARegularFile(const std::string& name) {
    struct stat st {};
    if (name.find('/') == std::string::npos || stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    const char* kind = S_ISFIFO(st.st_mode)   ? "FIFO"
                       : S_ISDIR(st.st_mode)  ? "ディレクトリ"
                       : S_ISSOCK(st.st_mode) ? "ソケット"
                       : S_ISCHR(st.st_mode)  ? "キャラクタデバイス"
                       : S_ISBLK(st.st_mode)  ? "ブロックデバイス"
                                              : "特殊ファイル";
    return std::string("通常のファイルではないため読み込みません (") + kind + ")";
}

} // namespace

void* loadLibrary(const std::string& name, std::string& reason) {
    if (std::string refused = notARegularFile(name); !refused.empty()) {
        reason = refused;
        return nullptr;
    }
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* error = dlerror();
        reason = error ? error : "dlopen";
    }
    return handle;
}

void* librarySymbol(void* library, const char* symbol) {
    return dlsym(library, symbol);
}

void unloadLibrary(void* library) {
    dlclose(library);
}

} // namespace tarnwick::platform
