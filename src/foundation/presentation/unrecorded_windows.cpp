#include "foundation/presentation/unrecorded_windows.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace pictavo::UnrecordedWindows {
namespace {

struct Registry {
  std::mutex lock;
  std::vector<std::uint32_t> windows;
  std::atomic<std::uint64_t> generation{0};
};

Registry& registry() {
  static auto* shared = new Registry;
  return *shared;
}

}  // namespace

void add(std::uint32_t window) {
  if (window == 0) return;
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  if (std::ranges::find(r.windows, window) != r.windows.end()) return;
  r.windows.push_back(window);
  r.generation.fetch_add(1);
}

void remove(std::uint32_t window) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  if (std::erase(r.windows, window) > 0) r.generation.fetch_add(1);
}

std::vector<std::uint32_t> list() {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  return r.windows;
}

std::uint64_t generation() { return registry().generation.load(); }

}  // namespace pictavo::UnrecordedWindows
