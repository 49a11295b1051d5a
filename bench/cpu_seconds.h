#pragma once

// CPU seconds spent so far, for the recording benchmarks' cost per recorded second and the History page's
// interface-thread cost per frame.

#include <sys/resource.h>
#include <time.h>

namespace pictavo::bench {

// By this process, every thread.
inline double processCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// By the calling thread alone: the interface thread's share of a frame, whatever else the machine runs.
inline double threadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// By the child processes that have ended and been waited for.
inline double childCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace pictavo::bench
