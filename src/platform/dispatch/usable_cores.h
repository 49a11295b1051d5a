#pragma once

namespace pictavo {

// The processor cores this process may run on (its affinity, so a pinned process counts its own), at least one.
int usableCores();

}  // namespace pictavo
