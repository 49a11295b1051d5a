#pragma once

#include <chrono>

namespace pictavo {

// The code and read-only data pages of the executable and its libraries that the start-up used once (static
// set-up, relocation, building the windows, the warm-ups: most of what it touched) stay mapped for the whole idle
// time otherwise.
// Letting them go keeps them in the page cache: what runs later maps its pages back on first use, a minor fault
// per page group.
// Skipped while a debugger is attached, whose breakpoints are private copies of code pages (a probe placed
// in the code by a tracing tool before it is lost the same way).
namespace StartupCode {

void letGo();
// After `delay`, what the start-up work freed goes back to the system instead of staying in the allocator's
// arenas for the whole idle time, and the code it ran once is let go; on the capture-work thread, as trimming
// walks every arena.
void releaseLater(std::chrono::milliseconds delay);

}  // namespace StartupCode
}  // namespace pictavo
