// Timing helpers shared by the benchmarks.
#pragma once

#include <time.h>

namespace bench {

// The calling thread's CPU time in seconds: on a shared machine wall time
// charges whichever side of a comparison happened to be preempted.
inline double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace bench
