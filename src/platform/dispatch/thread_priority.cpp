#include "platform/dispatch/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace pictavo::ThreadPriority {

void lowerCurrentThread() {
  const id_t thread = id_t(::gettid());
  (void)::setpriority(PRIO_PROCESS, thread, std::min(::getpriority(PRIO_PROCESS, thread) + 10, 19));
}

void idleCurrentThread() {
  const sched_param none{};
  if (::sched_setscheduler(0, SCHED_IDLE, &none) != 0) lowerCurrentThread();
}

}  // namespace pictavo::ThreadPriority
