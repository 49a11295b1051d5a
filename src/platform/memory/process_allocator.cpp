#include "platform/memory/process_allocator.h"

#include <malloc.h>

namespace pictavo::memory {

int processArenaCap() { return 4; }

void configureProcessAllocator() { ::mallopt(M_ARENA_MAX, processArenaCap()); }

void releaseFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace pictavo::memory
