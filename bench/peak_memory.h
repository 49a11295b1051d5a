#pragma once

// The process's resident high-water mark, for the benchmarks that report peak memory.

#include <fstream>
#include <string>

namespace pictavo::bench {

// In kB, from the kernel's account of it (VmHWM); -1 when it cannot be read.
inline long residentPeakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Starts the high-water mark afresh from what is resident now.
inline void resetResidentPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace pictavo::bench
