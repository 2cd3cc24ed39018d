// Timing and measuring helpers shared by the benchmarks.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/Check.h"

namespace bench {

// The calling thread's CPU time in seconds: on a shared machine wall time
// charges whichever side of a comparison happened to be preempted.
// Wall seconds of one call of `run`.
template <class F>
double Seconds(F&& run)
{
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The one-minute load average (2 cores here): printed beside every figure,
// since a shared machine moves wall times.
inline double LoadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

// A "Name:  value kB" line of /proc/self/status, in megabytes.
inline double StatusMegabytes(const char* name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
    return 0;
}

// Starts the peak resident size afresh at the current size.
inline void ResetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Checked-step reports go to stderr and the work goes on, as in headless runs.
inline void QuietReports()
{
    (void)SetReporterHook([](const std::string& report) {
        std::fprintf(stderr, "%s\n", report.c_str());
        return ReportChoice::Retry;
    });
}

}  // namespace bench
