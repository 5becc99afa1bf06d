#include "Processors.h"

#include <cstdio>
#include <sched.h>
#include <thread>

namespace tarnwick::platform {

unsigned idleCores() {
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    // "0.52 0.58 0.59 2/160 4711": tasks ready to run (this one among
    // them) / all tasks.
    unsigned others = 0;
    if (std::FILE* file = std::fopen("/proc/loadavg", "re")) {
        unsigned ready = 0;
        if (std::fscanf(file, "%*f %*f %*f %u/", &ready) == 1 && ready > 0)
            others = ready - 1;
        std::fclose(file);
    }
    // Tasks have waited for a core a fifth of the last ten seconds or more:
    // the cores are in demand, idle as they may be this instant.
    if (std::FILE* file = std::fopen("/proc/pressure/cpu", "re")) {
        double waited = 0;
        const bool busy = std::fscanf(file, "some avg10=%lf", &waited) == 1 && waited >= 20;
        std::fclose(file);
        if (busy)
            return 1;
    }
    return cores > others ? cores - others : 1;
}

} // namespace tarnwick::platform
