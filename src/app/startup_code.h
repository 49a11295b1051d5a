#pragma once

namespace pictavo {

// The executable's code and read-only data pages that the start-up used once (static set-up, relocation,
// building the windows, the warm-ups: most of what it touched) stay mapped for the whole idle time otherwise.
// Letting them go keeps them in the page cache: what runs later maps its pages back on first use, a minor fault
// per page group.
// Skipped while a debugger is attached, whose breakpoints are private copies of code pages (a probe placed
// in the code by a tracing tool before it is lost the same way).
namespace StartupCode {

void letGo();

}  // namespace StartupCode
}  // namespace pictavo
