#pragma once

#include <cmath>

namespace pictavo {

// Points to whole pixels as the model rounds them: halves go away from zero.
inline int roundAway(double value) { return int(std::lround(value)); }
// The same for a length that stays a double (a guide's position, a rim's width).
inline double roundAwayToWhole(double value) { return std::round(value); }

}  // namespace pictavo
