#include "pins/pin_hover_ring.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace pictavo {

PinHoverRing::PinHoverRing(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("pin.hoverRing"));
}

void PinHoverRing::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  const double target = shown ? 1 : 0;
  if (!window() || !window()->isVisible()) {
    Animations::remove(this, QStringLiteral("pin.hoverRing"));
    presence_ = target;
    update();
    return;
  }
  auto* fade = new QVariantAnimation;
  fade->setDuration(shown ? 120 : 180);
  fade->setStartValue(presence_);
  fade->setEndValue(target);
  connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    presence_ = value.toDouble();
    update();
  });
  Animations::add(this, QStringLiteral("pin.hoverRing"), fade);
}

void PinHoverRing::paintEvent(QPaintEvent*) {
  if (presence_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(presence_);
  QColor color = Theme::accent().resolve();
  color.setAlphaF(0.8);
  painter.setPen(QPen(color, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}

}  // namespace pictavo
