#include "platform/memory/process_allocator.h"

#include <malloc.h>

namespace pictavo::memory {

int processArenaCap() { return 4; }

void configureProcessAllocator() {
  ::mallopt(M_ARENA_MAX, processArenaCap());
  // A bound of our own also ends the library's raising of it (and of the trim threshold) as blocks are freed.
  ::mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
}

void releaseFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace pictavo::memory
