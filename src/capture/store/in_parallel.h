#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace pictavo {

// Runs body(0) … body(count - 1) on up to `threads` threads, the caller's among them, and returns when all
// have run. For work over a whole history: one thread per `grain` items at most, so small runs stay on one.
inline void inParallel(std::size_t count, std::size_t threads, std::size_t grain,
                       const std::function<void(std::size_t)>& body) {
  const std::size_t used = std::clamp<std::size_t>(count / std::max<std::size_t>(grain, 1), 1, std::max<std::size_t>(threads, 1));
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) body(i);
  };
  std::vector<std::jthread> helpers;
  for (std::size_t t = 1; t < used; ++t) helpers.emplace_back(work);
  work();
}

}  // namespace pictavo
