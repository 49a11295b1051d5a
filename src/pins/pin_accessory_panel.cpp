#include "pins/pin_accessory_panel.h"

namespace pictavo {

PinAccessoryPanel::PinAccessoryPanel(QWidget* content) : HUDPanel(content->sizeHint(), HUDPanel::statusBarLevel) {
  setContentView(content);
  setContentSize(content->sizeHint());
}

void PinAccessoryPanel::enterEvent(QEnterEvent* event) {
  HUDPanel::enterEvent(event);
  if (onEnter) onEnter();
}

void PinAccessoryPanel::leaveEvent(QEvent* event) {
  HUDPanel::leaveEvent(event);
  if (onExit) onExit();
}

}  // namespace pictavo
