#include "platform/dispatch/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace pictavo {

int usableCores() {
  static const int cores = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max(int(std::thread::hardware_concurrency()), 1);
  }();
  return cores;
}

int coresBesideTheInterface() { return std::max(usableCores() - 1, 1); }

}  // namespace pictavo
