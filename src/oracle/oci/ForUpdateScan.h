#pragma once
// Finds the FOR UPDATE clause of a query, which makes the server lock the
// rows it selects. Words inside literals, quoted names and comments do not
// count; the second byte of a double-byte character is never read as a
// letter.
// Pure function. Thread: any.
#include <string_view>

namespace tarnwick::oracle::oci {

// shiftJis: the statement is Shift-JIS text (StatementScan.h).
bool selectsForUpdate(std::string_view statement, bool shiftJis = true);

} // namespace tarnwick::oracle::oci
