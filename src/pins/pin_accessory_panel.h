#pragma once

#include "foundation/widgets/surfaces/hud_panel.h"

#include <functional>

namespace pictavo {

class PinHUDSurface;

// The panel under a pin that carries its toolbar or its lock hint; it never takes the keyboard.
class PinAccessoryPanel : public HUDPanel {
 public:
  explicit PinAccessoryPanel(PinHUDSurface* content);

  std::function<void()> onEnter;
  std::function<void()> onExit;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Without a compositing manager on X11 the corners outside the rounded surface would paint black.
  void applyOutline();
  PinHUDSurface* surface_;
};

}  // namespace pictavo
