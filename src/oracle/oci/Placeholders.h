#pragma once
// The numbered placeholders (:1, :2, ...) a statement holds, outside
// literals, quoted names and comments; ":10" is placeholder 10, never 1.
// Pure function. Thread: any.
#include <string_view>
#include <vector>

namespace tarnwick::oracle::oci {

// Sorted, each number once.
std::vector<int> placeholderNumbers(std::string_view cp932Statement);

} // namespace tarnwick::oracle::oci
