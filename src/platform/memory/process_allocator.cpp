#include "platform/memory/process_allocator.h"

#include <malloc.h>

namespace pictavo::memory {

int processArenaCap() { return 4; }

void configureProcessAllocator() { ::mallopt(M_ARENA_MAX, processArenaCap()); }

}  // namespace pictavo::memory
