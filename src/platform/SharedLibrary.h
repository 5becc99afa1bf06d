#pragma once
// A library loaded into the process at run time, and its functions.
//
// loadLibrary() takes a file name alone or a path. A name alone is looked
// for where the system looks for libraries: Linux, the dynamic loader's
// search (LD_LIBRARY_PATH, ldconfig's cache, /lib, /usr/lib); Windows, the
// program's folder and the system folders (LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)
// and then each folder of PATH in order, never the current folder. A path
// is that file; a path naming anything but a regular file (a FIFO, which
// the loader would open and wait on for ever, a folder, a device) is
// refused unopened. A library's own dependencies are found beside it as
// well (Windows: LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR).
// The library stays loaded for the process's life, unloadLibrary() or not
// (Linux: RTLD_NODELETE; Windows: the module is pinned): a client library
// may start threads and exit handlers that must outlive their callers.
// When it cannot load, loadLibrary() gives nullptr and says why in
// `reason`, UTF-8: the loader's own words (dlerror(); Windows, the system's
// message for the error, FormatMessageW in the user's language, and its
// number), or a Japanese sentence for a refused path.
// Thread: any.
#include <string>

namespace tarnwick::platform {

void* loadLibrary(const std::string& name, std::string& reason);

// The function or object `symbol` of a loaded library, or nullptr.
void* librarySymbol(void* library, const char* symbol);

// Gives up a library that is not wanted after all (it stays loaded).
void unloadLibrary(void* library);

} // namespace tarnwick::platform
