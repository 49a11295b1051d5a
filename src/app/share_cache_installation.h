#pragma once

namespace pictavo {

// The history's share render of an edited recording (through the share cache) and its fallback test.
void installShareCache();

}  // namespace pictavo
