#pragma once

namespace pictavo {

// A grid item that needs a height of its own at a column width; the kit's grid makes each row as tall as its
// tallest such item.
class GridSizing {
 public:
  virtual ~GridSizing() = default;
  virtual double preferredHeight(double width) const = 0;
};

}  // namespace pictavo
