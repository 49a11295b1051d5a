#pragma once

#include "foundation/widgets/surfaces/hud_panel.h"

#include <QRegion>

class QPainterPath;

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
  // The outline of the panel's cards, in its own coordinates. Without a compositing manager on X11 the window is
  // cut to it. Unmanaged on a Wayland desktop, only the cards take the pointer: sway draws an override-redirect
  // window above every managed one and hands it the pointer over all of its rectangle, so the clear margins and
  // gaps of a tall panel took the clicks on a notice card beneath.
  void setCardOutline(const QPainterPath& cards);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // After the panel's own shapes, which taking input again or a resize give the whole window.
  void applyCardOutline();
  // A place or size the window manager gives the shown panel is put back to the panel's own: on a busy machine
  // openbox has framed it at the screen's corner and at the size its window was made at, the card cut off. A
  // manager that keeps insisting wins after a few rounds.
  void answerWindowManager(const QEvent& event);
  bool takesKey_ = false;
  QRegion cards_;
  QRect own_, given_;
  int insisted_ = 0;
  bool puttingRight_ = false;
};

}  // namespace pictavo
