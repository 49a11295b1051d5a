#pragma once

// CPU seconds spent so far, for the recording benchmarks' cost per recorded second and the History page's
// interface-thread cost per frame.

#include <sys/resource.h>
#include <time.h>

#include <cstdio>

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

// Seconds the calling thread has so far been ready to run but waited for a core (the kernel's run delay);
// 0 where the kernel keeps no scheduler statistics.
inline double threadRunDelaySeconds() {
  std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
  if (!file) return 0;
  unsigned long long ran = 0, waited = 0;
  const int read = std::fscanf(file, "%llu %llu", &ran, &waited);
  std::fclose(file);
  return read == 2 ? double(waited) / 1e9 : 0;
}

// By the child processes that have ended and been waited for.
inline double childCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace pictavo::bench
