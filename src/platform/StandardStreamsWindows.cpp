/*
 * Switches the C runtime descriptors of stdin, stdout and stderr to _O_BINARY, one call each.
 */
#include "StandardStreams.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace tarnwick::platform {

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace tarnwick::platform
