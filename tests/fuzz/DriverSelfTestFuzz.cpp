// A target with a planted fault, for the driver's own test: it aborts on an
// input holding four "(" in a row, which the seed "SELECT (1)" reaches only
// by mutation. The test passes when the driver fails and keeps the input.
#include "FuzzCheck.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    tarnwick::fuzz::require(input.find("((((") == std::string_view::npos,
                            "no four parentheses in a row (the planted fault)");
    return 0;
}
