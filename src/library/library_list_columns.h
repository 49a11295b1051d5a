#pragma once

#include "library/library_view_controller.h"

#include <map>
#include <set>

namespace pictavo {

// The list's column widths, measured once per page, and how they fit a width: File, then Size, then Type
// give way; the name column takes whatever the others leave.
class LibraryListColumns {
 public:
  using Column = LibraryViewController::ListColumn;
  static constexpr int nameMinimum = 120;
  static constexpr int otherMinimum = 40;

  struct Widths {
    std::map<Column, int> preferred;  // name, type, size, file; time once the reload sets it
    int timeGrouped = 0;
    int timeDated = 0;
  };
  // Measured with the header and cell fonts.
  static Widths measure();

  struct Fit {
    std::set<Column> visible;
    int nameWidth = 0;
  };
  // None when `width` is not above 0.
  static std::optional<Fit> fit(const std::map<Column, int>& preferred, int width);

  // Widest of the sample times (or dates with times) in the list's digit font.
  static int widestTimeWidth(bool dated);
};

}  // namespace pictavo
