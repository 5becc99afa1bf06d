#pragma once
// The numbered placeholders (:1, :2, ...) a statement holds, outside
// literals, quoted names and comments; ":10" is placeholder 10, never 1.
// Pure function. Thread: any.
#include <string_view>
#include <vector>

namespace tarnwick::oracle::oci {

// Sorted, each number once. shiftJis: the statement is Shift-JIS text
// (else UTF-8, EUC-JP or a single-byte set; StatementScan.h).
std::vector<int> placeholderNumbers(std::string_view statement, bool shiftJis = true);

} // namespace tarnwick::oracle::oci
