#include "mainui/clickable_card.h"

#include "foundation/widgets/layout/view_tree.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictavo::MainUI {

ClickableCard::ClickableCard(QWidget* parent) : PressableView(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusRadius(radius_);
}

void ClickableCard::setFill(const ThemeColor& fill) {
  fill_ = fill;
  update();
}

void ClickableCard::setBorder(const ThemeColor& border) {
  border_ = border;
  update();
}

void ClickableCard::setDashed(bool dashed) {
  dashed_ = dashed;
  update();
}

void ClickableCard::setRadius(double radius) {
  radius_ = radius;
  setFocusRadius(radius);
}

QColor ClickableCard::currentFill() const {
  const Appearance appearance = effectiveAppearance(this);
  return (hovering_ && isEnabled_ ? hoverFill_ : fill_).resolve(appearance);
}

void ClickableCard::activate() {
  if (isEnabled_ && onClick) onClick(this);
}

void ClickableCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  painter.fillPath(path, currentFill());
  QPen pen(border_.resolve(effectiveAppearance(this)), 1);
  // Qt's dash pattern counts in pen widths; the pen is 1 wide, so these are points.
  if (dashed_) pen.setDashPattern({4, 3});
  painter.setPen(pen);
  painter.drawPath(path);
  paintFocusRing(painter);
}

void ClickableCard::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  PressableView::enterEvent(event);
}

void ClickableCard::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  PressableView::leaveEvent(event);
}

void ClickableCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

}  // namespace pictavo::MainUI
