#pragma once
// A query over a query whose select list holds columns the engine cannot
// define (objects, collections, XMLType, REFs): every column by its quoted
// name, each such column replaced by its marker text where it is not NULL.
//   SELECT "ID", NVL2("DOC", '#XMLTYPE#', NULL) "DOC" FROM (original)
// Pure function. Thread: any.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::oracle::oci {

// Empty when the names cannot be selected from outside (a name twice, a
// name holding a double quote or none at all).
std::string selectingMarkers(std::string_view statement, const std::vector<std::string>& names,
                             const std::vector<std::string>& markers);

} // namespace tarnwick::oracle::oci
