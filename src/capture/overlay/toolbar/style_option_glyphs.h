#pragma once

#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/toolbar/overlay_toolbar_option.h"

#include <functional>
#include <optional>

namespace pictavo {

// The small pictures the style bar's option buttons draw instead of symbols. Each routine draws into the
// 16 x 16 box and colour the button hands it; text styles also follow the bar's chosen colour, which
// `selectedColor` reads (none once the bar is gone, and then the glyph colour is used).
namespace StyleOptionGlyphs {
OverlayHUDButton::Glyph glyph(const OverlayToolbarOption& option,
                              std::function<std::optional<QColor>()> selectedColor);
}

}  // namespace pictavo
