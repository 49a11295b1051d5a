#include "editor/window/panes/beautify_preset_rows.h"

#include <algorithm>

namespace pictavo::BeautifyPresetRows {

double availableWidth(double paneWidth) { return std::max(240.0, paneWidth > 0 ? paneWidth - 32 - 17 : 251.0); }

std::vector<std::vector<int>> flow(const std::vector<double>& widths, double available) {
  constexpr double gap = 8;
  std::vector<std::vector<int>> rows;
  std::vector<int> row;
  double used = 0;
  for (int i = 0; i < int(widths.size()); ++i) {
    const double width = widths[std::size_t(i)];
    if (!row.empty() && (row.size() >= 2 || used + gap + width > available)) {
      rows.push_back(std::move(row));
      row.clear();
      used = 0;
    }
    if (!row.empty()) used += gap;
    row.push_back(i);
    used += width;
  }
  if (!row.empty()) rows.push_back(std::move(row));
  return rows;
}

}  // namespace pictavo::BeautifyPresetRows
