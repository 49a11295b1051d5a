#include "platform/dispatch/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace pictavo::ThreadPriority {

void lowerCurrentThread() {
  const id_t thread = id_t(::gettid());
  (void)::setpriority(PRIO_PROCESS, thread, std::min(::getpriority(PRIO_PROCESS, thread) + 10, 19));
}

}  // namespace pictavo::ThreadPriority
