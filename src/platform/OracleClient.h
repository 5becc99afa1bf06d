#pragma once
// Where this system keeps the Oracle client library, and what a user who
// has none should install.
// Linux: libclntsh.so, then its versioned names from the newest down, each
// as a name alone (the loader's search), then the same names under
// $ORACLE_HOME/lib.
// Windows: oci.dll as a name alone (the program's folder, the system's,
// then PATH, where Oracle's installers and an Instant Client set up by hand
// put the client's folder), then %ORACLE_HOME%\bin\oci.dll.
// Thread: any.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform {

// The names to try in order, given the value of ORACLE_HOME (empty when
// unset).
std::vector<std::string> oracleClientNames(const std::string& oracleHome);

// The sentence that opens the error when none loads: what is missing and
// what to install where; the names tried follow it.
std::u16string_view oracleClientAdvice();

} // namespace tarnwick::platform
