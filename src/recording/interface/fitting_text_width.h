#pragma once

class QLabel;

namespace pictavo {

// The width a label's text needs in its font (13-point regular without one), rounded up, plus 4. Sizes HUD
// cards, pills and popovers.
double fittingTextWidth(const QLabel* label);

}  // namespace pictavo
