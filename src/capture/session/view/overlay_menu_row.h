#pragma once

#include "capture/overlay/hud/overlay_hud_button.h"

#include <optional>

namespace pictavo {

// A list row of an overlay pop-up menu: a heads-up button with an optional secondary note at its right end.
class OverlayMenuRow : public OverlayHUDButton {
 public:
  using OverlayHUDButton::OverlayHUDButton;

  const std::optional<QString>& note() const { return note_; }
  void setNote(const std::optional<QString>& note);
  double trailingInset() const { return trailingInset_; }
  void setTrailingInset(double inset);

  // The font of notes, shared with the menu's width measurement.
  static QFont noteFont();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QString> note_;
  double trailingInset_ = 10;
};

}  // namespace pictavo
