#pragma once

#include <cmath>

namespace pictavo {

// Points to whole pixels as the model rounds them: halves go away from zero.
inline int roundAway(double value) { return int(std::lround(value)); }

}  // namespace pictavo
