#pragma once
// The Oracle engine behind the database interface, through the Oracle
// client library loaded at run time (OciLibrary.h says where it is looked
// for).
#include "Engine.h"

namespace tarnwick::oracle::oci {

// connectString: an Easy Connect string ("host:1521/service") or a TNS
// alias, passed as it stands. logon: "user/password", or "/" for external
// authentication. clientSet: the set of the statements and results; the
// session's client character set follows it (OciContext.h). Throws
// DatabaseError when the library cannot be loaded or the server refuses the
// logon.
std::unique_ptr<EngineConnection> open(const std::string& connectString, const std::string& logon,
                                       TextEncoding clientSet = TextEncoding::shiftJis());

} // namespace tarnwick::oracle::oci
