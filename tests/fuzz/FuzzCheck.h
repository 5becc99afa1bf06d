#pragma once
// The one way a fuzz target reports a violated property: it names the
// property and where it was checked, and aborts, which both the standalone
// driver and libFuzzer take as a failure that keeps the input.
// Thread: any.
#include <cstdio>
#include <cstdlib>

namespace tarnwick::fuzz {

// (The caller's place comes from the builtins g++ and clang 14 both have;
// clang 14 has no std::source_location with libstdc++.)
inline void require(bool holds, const char* property, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: property violated: %s (%s:%d)\n", property, file, line);
    std::abort();
}

} // namespace tarnwick::fuzz
