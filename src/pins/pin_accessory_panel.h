#pragma once

#include "foundation/widgets/surfaces/hud_panel.h"

#include <functional>

namespace pictavo {

// The panel under a pin that carries its toolbar or its lock hint; it never takes the keyboard.
class PinAccessoryPanel : public HUDPanel {
 public:
  explicit PinAccessoryPanel(QWidget* content);

  std::function<void()> onEnter;
  std::function<void()> onExit;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

}  // namespace pictavo
