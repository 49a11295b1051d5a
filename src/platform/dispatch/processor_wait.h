#pragma once

#include <sys/types.h>

#include <chrono>

namespace pictavo {

// The time a process's threads spent ready to run but waiting for a processor, as the kernel counts it: a
// process at idle priority on a busy machine waits so, which is no sign that it hangs.
class ProcessorWait {
 public:
  using Clock = std::chrono::steady_clock;
  // Of process `pid`; 0 for this one.
  explicit ProcessorWait(pid_t pid);
  // How long the process waited for a processor since the last call (or since this was made), at most the time
  // that has passed since then (its threads wait side by side); zero where the kernel does not tell.
  Clock::duration sinceLast();

 private:
  pid_t pid_;
  std::chrono::nanoseconds waited_;
  Clock::time_point at_;
};

}  // namespace pictavo
