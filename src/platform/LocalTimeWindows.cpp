/*
 * Fills a zeroed tm through the reentrant localtime_s, touching no shared static result.
 */
#include "LocalTime.h"

namespace tarnwick::platform {

std::tm localTime(std::time_t t) {
    std::tm tm{};
    localtime_s(&tm, &t);
    return tm;
}

} // namespace tarnwick::platform
