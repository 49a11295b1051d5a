#include "foundation/image/pixel_memory.h"

#include <malloc.h>

namespace pictavo::PixelMemory {

// A fixed threshold also ends the library's moving one, which is what let freed pictures stay resident.
bool returnLargeBlocksToSystem() { return mallopt(M_MMAP_THRESHOLD, int(largeBlock)) == 1; }

}  // namespace pictavo::PixelMemory
