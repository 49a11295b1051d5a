#pragma once

namespace pictavo {

// The processor cores this process may run on (its affinity, so a pinned process counts its own), at least one.
int usableCores();
// The cores left to worker threads once the interface thread has one of its own, at least one.
int coresBesideTheInterface();

}  // namespace pictavo
