#include "pins/pin_hover_ring.h"

#include "foundation/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

PinHoverRing::PinHoverRing(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("pin.hoverRing"));
}

void PinHoverRing::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  update();
}

void PinHoverRing::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor color = Theme::accent().resolve();
  color.setAlphaF(0.8);
  painter.setPen(QPen(color, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}

}  // namespace pictavo
