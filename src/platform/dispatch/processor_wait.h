#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>

namespace pictavo {

// The time a process's threads spent ready to run but waiting for a processor, as the kernel counts it: a
// process at idle priority on a busy machine waits so, which is no sign that it hangs.
class ProcessorWait {
 public:
  using Clock = std::chrono::steady_clock;
  // Of process `pid`; 0 for this one.
  explicit ProcessorWait(pid_t pid);
  // How long the process waited for a processor since the last call (or since this was made): the longest wait
  // of any one of its threads, which wait side by side. The kernel counts a wait when the thread gets its turn,
  // so a long one shows whole, late. Zero where the kernel does not tell.
  Clock::duration sinceLast();

 private:
  std::map<pid_t, std::chrono::nanoseconds> waitedByThread() const;
  pid_t pid_;
  std::map<pid_t, std::chrono::nanoseconds> waited_;
};

}  // namespace pictavo
