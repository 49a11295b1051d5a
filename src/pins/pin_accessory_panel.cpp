#include "pins/pin_accessory_panel.h"

#include "pins/pin_hud_surface.h"
#include "platform/x11/compositing_manager.h"

#include <QPainterPath>
#include <QPolygon>

namespace pictavo {

PinAccessoryPanel::PinAccessoryPanel(PinHUDSurface* content)
    : HUDPanel(content->sizeHint(), HUDPanel::statusBarLevel), surface_(content) {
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

void PinAccessoryPanel::showEvent(QShowEvent* event) {
  HUDPanel::showEvent(event);
  applyOutline();
}

void PinAccessoryPanel::resizeEvent(QResizeEvent* event) {
  HUDPanel::resizeEvent(event);
  applyOutline();
}

void PinAccessoryPanel::applyOutline() {
  if (!x11::seeThroughShowsBlack()) return clearMask();
  // The surface fills the panel; its layout has resized it before this.
  const double radius = surface_->cornerRadius();
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), radius, radius);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

}  // namespace pictavo
