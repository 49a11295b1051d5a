#pragma once

#include "capture/overlay/hud/overlay_hud_bar.h"

#include <array>
#include <functional>

namespace pictavo {

// The self-timer menu under the mode bar's delay button: four rows, a check mark on the current delay.
// Built once with its final content; the owner builds a new one to show another selection.
class OverlayDelayMenu : public OverlayHUDBar {
  Q_OBJECT

 public:
  static constexpr std::array<int, 4> choices{0, 3, 5, 10};

  explicit OverlayDelayMenu(int selected, QWidget* parent = nullptr);

  // The chosen delay in seconds; the menu neither closes nor changes itself.
  std::function<void(int)> onSelect;
};

}  // namespace pictavo
