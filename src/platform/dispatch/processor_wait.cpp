#include "platform/dispatch/processor_wait.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace pictavo {
namespace {

// The sum over the process's threads of the second field of their schedstat: nanoseconds spent on a run queue.
std::chrono::nanoseconds waitedSoFar(pid_t pid) {
  const std::filesystem::path tasks =
      std::filesystem::path("/proc") / (pid == 0 ? std::string("self") : std::to_string(pid)) / "task";
  std::error_code error;
  std::uint64_t total = 0;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "schedstat");
    std::uint64_t running = 0, waiting = 0;
    if (stat >> running >> waiting) total += waiting;
  }
  return std::chrono::nanoseconds(total);
}

}  // namespace

ProcessorWait::ProcessorWait(pid_t pid) : pid_(pid), waited_(waitedSoFar(pid)), at_(Clock::now()) {}

ProcessorWait::Clock::duration ProcessorWait::sinceLast() {
  const std::chrono::nanoseconds waited = waitedSoFar(pid_);
  const Clock::time_point now = Clock::now();
  // A thread that ended takes its count with it: the sum may fall.
  const auto grown = std::max(waited - waited_, std::chrono::nanoseconds(0));
  const auto passed = now - at_;
  waited_ = waited;
  at_ = now;
  return std::min<Clock::duration>(std::chrono::duration_cast<Clock::duration>(grown), passed);
}

}  // namespace pictavo
