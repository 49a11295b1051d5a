#pragma once

#include "foundation/widgets/surfaces/hud_panel.h"

namespace pictavo {

// The quick panel's floating window: on top, on every workspace, shown without activation; it takes the
// keyboard only while `takesKey` is set (a preview or a share open).
class QuickPanelWindow : public HUDPanel {
  Q_OBJECT

 public:
  QuickPanelWindow();

  bool takesKey() const { return takesKey_; }
  void setTakesKey(bool takes);
  bool allowsKey() const override { return takesKey_; }

 private:
  bool takesKey_ = false;
};

}  // namespace pictavo
