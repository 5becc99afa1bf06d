#include "ObjectColumns.h"

#include <set>

namespace tarnwick::oracle::oci {

std::string selectingMarkers(std::string_view statement, const std::vector<std::string>& names,
                             const std::vector<std::string>& markers) {
    std::set<std::string> seen;
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name.empty() || name.find('"') != std::string::npos || !seen.insert(name).second)
            return {};
        const std::string quoted = '"' + name + '"';
        if (!list.empty())
            list += ", ";
        if (i < markers.size() && !markers[i].empty()) {
            std::string marker;
            for (char c : markers[i]) {
                marker += c;
                if (c == '\'')
                    marker += '\'';
            }
            list += "NVL2(" + quoted + ", '" + marker + "', NULL) " + quoted;
        } else {
            list += quoted;
        }
    }
    return "SELECT " + list + " FROM (" + std::string(statement) + ")";
}

} // namespace tarnwick::oracle::oci
