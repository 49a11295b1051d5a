#pragma once

namespace pictavo {

// A guide line across the inspected picture: a vertical one at x = position, a horizontal one at
// y = position from the bottom edge (canvas units).
struct InspectorGuide {
  enum class Axis { vertical, horizontal };
  Axis axis = Axis::vertical;
  double position = 0;
  bool operator==(const InspectorGuide&) const = default;
};

// The inspector's modes, in the order its switcher lists them.
enum class InspectorMode { measure, color, compare };

}  // namespace pictavo
