#pragma once
// The one way a fuzz target reports a violated property: it names the
// property and where it was checked, and aborts, which both the standalone
// driver and libFuzzer take as a failure that keeps the input.
// Thread: any.
#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace tarnwick::fuzz {

inline void require(bool holds, const char* property,
                    std::source_location where = std::source_location::current()) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: property violated: %s (%s:%u)\n", property, where.file_name(),
                 static_cast<unsigned>(where.line()));
    std::abort();
}

} // namespace tarnwick::fuzz
