#include "platform/dispatch/processor_wait.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace pictavo {

ProcessorWait::ProcessorWait(pid_t pid) : pid_(pid), waited_(waitedByThread()) {}

// The second field of each thread's schedstat: nanoseconds spent on a run queue.
std::map<pid_t, std::chrono::nanoseconds> ProcessorWait::waitedByThread() const {
  const std::filesystem::path tasks =
      std::filesystem::path("/proc") / (pid_ == 0 ? std::string("self") : std::to_string(pid_)) / "task";
  std::map<pid_t, std::chrono::nanoseconds> waited;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "schedstat");
    std::uint64_t running = 0, waiting = 0;
    if (!(stat >> running >> waiting)) continue;
    waited[pid_t(std::stol(task.path().filename().string()))] = std::chrono::nanoseconds(waiting);
  }
  return waited;
}

ProcessorWait::Clock::duration ProcessorWait::sinceLast() {
  std::map<pid_t, std::chrono::nanoseconds> waited = waitedByThread();
  std::chrono::nanoseconds longest{0};
  for (const auto& [thread, total] : waited) {
    // A thread first seen now started since the last look.
    const auto before = waited_.find(thread);
    longest = std::max(longest, total - (before == waited_.end() ? std::chrono::nanoseconds(0) : before->second));
  }
  waited_ = std::move(waited);
  return std::chrono::duration_cast<Clock::duration>(longest);
}

}  // namespace pictavo
