#pragma once
// The cores this process may run on that no other task is using now (at
// least 1: its own), for sizing a pool of threads that each want a core to
// themselves.
// Linux: the affinity mask (sched_getaffinity) less the other tasks ready
// to run (/proc/loadavg), and 1 when tasks have waited for a core a fifth
// of the last ten seconds or more (/proc/pressure/cpu): the cores are in
// demand then, idle as they may be this instant.
// Windows: the process's affinity mask (GetProcessAffinityMask) less the
// cores the system kept busy over a short look (two readings of
// GetSystemTimes 20 ms apart; Windows keeps no count of ready tasks), so a
// call takes about 20 ms there.
// Thread: any.

namespace tarnwick::platform {

unsigned idleCores();

} // namespace tarnwick::platform
