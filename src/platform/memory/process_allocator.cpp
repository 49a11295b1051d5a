#include "platform/memory/process_allocator.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace pictavo::memory {

int processArenaCap() { return 4; }

void configureProcessAllocator() { ::mallopt(M_ARENA_MAX, processArenaCap()); }

std::int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * ::sysconf(_SC_PAGESIZE);
}

void releaseFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace pictavo::memory
