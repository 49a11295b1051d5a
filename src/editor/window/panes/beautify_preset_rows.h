#pragma once

#include <vector>

namespace pictavo::BeautifyPresetRows {

// The width the rows are laid out against: the pane's width less its margins and scroller, 251 before the
// pane has a width, never below 240.
double availableWidth(double paneWidth);

// Flows buttons of the given widths into rows of at most two, 8 points apart, in order; a row's first button
// is placed whatever its width. Answers the button indices of each row.
std::vector<std::vector<int>> flow(const std::vector<double>& widths, double available);

}  // namespace pictavo::BeautifyPresetRows
