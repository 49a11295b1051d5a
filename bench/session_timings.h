#pragma once

// How the benchmarks of a whole session in the built application time a step and report their runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace pictavo::bench {

inline double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The runs' median and 95th percentile, as the counters `<prefix>median_ms` and `<prefix>p95_ms`.
inline void report(benchmark::State& state, std::vector<double> samples, const std::string& prefix = {}) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[std::min(samples.size() - 1, std::size_t(q * samples.size()))]; };
  state.counters[prefix + "median_ms"] = at(0.5);
  state.counters[prefix + "p95_ms"] = at(0.95);
}

}  // namespace pictavo::bench
