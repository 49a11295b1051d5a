#pragma once

#include <cstdint>

namespace pictavo::memory {

// Settings of the C library's allocator for the whole process; first thing in main, before any thread starts.
// Each thread that allocates takes an arena of its own while the count is below the library's cap (eight per
// core); the application starts dozens of short-lived threads (a recording alone some two dozen), and every
// arena keeps the memory its threads freed. A few shared arenas hold much less for the same work.
void configureProcessAllocator();

// The arena cap set by configureProcessAllocator().
int processArenaCap();

// The process's resident size in bytes (/proc/self/statm); 0 when it cannot be read.
std::int64_t residentBytes();

// Gives what the process freed back to the system: glibc keeps what a thread freed in that thread's arena (a
// loaded recogniser, the start-up's warm-ups leave megabytes there). Walks every arena: off the interface thread.
void releaseFreedMemory();

}  // namespace pictavo::memory
