#pragma once

#include "foundation/theme/theme.h"

#include <cstdint>

namespace pictavo {

class CardView;

namespace EditorColors {
ThemeColor dynamic(std::uint32_t light, std::uint32_t dark);
// Fill of the top bar and the status bar.
const ThemeColor& bar();
// The dirty dot and the status dot while changes are unsaved.
const ThemeColor& unsaved();
}  // namespace EditorColors

// A card with a fill, no border and square corners: lines, separators and plain backgrounds.
CardView* makePlainCard(const ThemeColor& fill, QWidget* parent = nullptr);

}  // namespace pictavo
