#pragma once

#include "foundation/widgets/accessibility/accessible_element.h"

#include <QPainterPath>
#include <QWidget>

#include <vector>

class QContextMenuEvent;
class QMenu;

namespace pictavo::MainUI {

// The kit's keyboard- and accessibility-aware base: Return, Space and keypad Enter press it, screen readers
// can press it and open its menu, and it shows a rounded focus ring. Linux desktops have no
// full-keyboard-access switch, so a pressable view is always in the Tab order unless it opts out.
class PressableView : public QWidget {
  Q_OBJECT

 public:
  explicit PressableView(QWidget* parent = nullptr);

  double focusRadius() const { return focusRadius_; }
  void setFocusRadius(double radius);

  // What a press does; the base does nothing.
  virtual void activate() {}
  // Whether the view takes the keyboard focus now (subclasses may refuse, as a not-ready summary does).
  virtual bool acceptsFirstResponder() const { return true; }
  // The context menu for a press at `localPoint`; the caller owns it. None by default.
  virtual QMenu* menuForEvent(QPoint localPoint);
  // Opens the context menu at the view's centre; false without a visible window or a menu.
  bool showMenu();
  // Actions a screen reader offers after press and show-menu ("Delete Tutorial"), by name, in order.
  std::vector<AccessibleAction> accessibilityActions;
  // Makes the view checkable for a screen reader (a radio button, a check box) and says whether it is checked.
  void setAccessibleChecked(bool checked);

  // The focus ring's shape in view coordinates.
  QPainterPath focusRingPath() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Subclasses paint their content, then call this to draw the ring over it while focused.
  void paintFocusRing(QPainter& painter) const;
  // Re-reads acceptsFirstResponder() into the focus policy.
  void updateFocusPolicy();

 private:
  void popUp(QMenu* menu, QPoint localPoint);

  double focusRadius_ = 8;
};

}  // namespace pictavo::MainUI
