#pragma once

#include <cstdint>
#include <vector>

namespace pictavo {

// The windows of ours that no screen recording may show (notice cards, toasts, the share progress), whenever
// they appear: a recording's grab reads the list for every picture. Changed on the interface thread, read on
// any. A window joins before it is first mapped and leaves a while after it is gone, so no grab between the
// two sees it.
namespace UnrecordedWindows {

void add(std::uint32_t window);
void remove(std::uint32_t window);
// The windows now on the list, and a count that changes with every change of the list.
std::vector<std::uint32_t> list();
std::uint64_t generation();

}  // namespace UnrecordedWindows
}  // namespace pictavo
