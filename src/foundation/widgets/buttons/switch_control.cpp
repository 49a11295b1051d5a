#include "foundation/widgets/buttons/switch_control.h"

#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace pictavo {

SwitchControl::SwitchControl(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwitchControl::setOn(bool on) {
  const QSignalBlocker quiet(this);
  setChecked(on);
  update();
}

QColor SwitchControl::trackColor(bool on, bool enabled, const Appearance& appearance) {
  QColor color = on ? Theme::accent().resolve(appearance) : Theme::separatorStrong().resolve(appearance);
  if (!enabled) color.setAlphaF(color.alphaF() * 0.45f);
  return color;
}

void SwitchControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = track.height() / 2;
  QPainterPath shape;
  shape.addRoundedRect(track, radius, radius);
  painter.fillPath(shape, trackColor(isOn(), isEnabled(), appearance));

  const double knob = track.height() - 4;
  const double x = isOn() ? track.right() - 2 - knob : track.left() + 2;
  QColor white(Qt::white);
  if (!isEnabled()) white.setAlphaF(0.8f);
  painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  painter.setBrush(white);
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
  if (keyboardFocus_ && hasFocus()) drawFocusRing(painter, shape, appearance);
}

void SwitchControl::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(event);
}

void SwitchControl::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
}

}  // namespace pictavo
