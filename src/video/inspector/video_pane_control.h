#pragma once

#include <QWheelEvent>

#include <utility>

namespace pictavo {

// A control in a scrolling pane: the wheel scrolls the pane as it passes over, and moves the control only while it
// has the keyboard focus, which the wheel itself never gives.
template <class Control>
class VideoPaneControl : public Control {
 public:
  template <class... Arguments>
  explicit VideoPaneControl(Arguments&&... arguments) : Control(std::forward<Arguments>(arguments)...) {
    this->setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    if (!this->hasFocus()) return event->ignore();
    Control::wheelEvent(event);
  }
};

}  // namespace pictavo
