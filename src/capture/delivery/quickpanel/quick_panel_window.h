#pragma once

#include "foundation/widgets/surfaces/hud_panel.h"

#include <QRegion>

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
  // Where the panel's cards are, in its own coordinates: unmanaged on a Wayland desktop, only they take the
  // pointer. sway draws an override-redirect window above every managed one and hands it the pointer over all
  // of its rectangle, so the clear margins and gaps of a tall panel took the clicks on a notice card beneath.
  void setInputArea(const QRegion& area);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // After the panel's own input shape, which taking input again or a resize gives the whole window.
  void applyInputArea();
  bool takesKey_ = false;
  QRegion inputArea_;
};

}  // namespace pictavo
