#pragma once

// A loaded machine on demand: processes that spin for as long as the object lives. Separate processes, so that
// the benchmark's own CPU figures leave them out.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace pictavo::bench {

class BusyLoad {
 public:
  // Half the cores this program may run on, at least one.
  static int halfTheCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 2;
    return std::max(1, cores / 2);
  }

  explicit BusyLoad(int spinners) {
    const pid_t parent = getpid();
    for (int i = 0; i < spinners; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        // Ends with the benchmark, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~BusyLoad() {
    for (pid_t child : children_) kill(child, SIGKILL);
    for (pid_t child : children_) waitpid(child, nullptr, 0);
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

 private:
  std::vector<pid_t> children_;
};

}  // namespace pictavo::bench
