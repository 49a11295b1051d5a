#include "capture/overlay/hud/rec_pulse_dot.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"

#include <QPainter>
#include <QPropertyAnimation>

namespace pictavo {

namespace {
const QString pulseKey = QStringLiteral("pulse");
}  // namespace

RecPulseDot::RecPulseDot(QWidget* parent) : QWidget(parent), color_(Theme::recordingRed().resolve()) {
  setFixedSize(18, 18);
  setAttribute(Qt::WA_TranslucentBackground);
}

void RecPulseDot::setColor(const QColor& color) {
  color_ = color;
  update();
}

void RecPulseDot::setPulsing(bool pulsing) {
  pulsing_ = pulsing;
  Animations::remove(this, pulseKey);
  setDotOpacity(1);
  if (!pulsing || Motion::reduceMotion()) return;
  auto* pulse = new QPropertyAnimation(this, "dotOpacity");
  // One loop runs there and back, so it auto-reverses like the layer animation it stands for.
  pulse->setDuration(1600);
  pulse->setKeyValueAt(0, 1.0);
  pulse->setKeyValueAt(0.5, 0.45);
  pulse->setKeyValueAt(1, 1.0);
  pulse->setLoopCount(-1);
  Animations::add(this, pulseKey, pulse);
}

void RecPulseDot::setDotOpacity(double opacity) {
  dotOpacity_ = opacity;
  update();
}

void RecPulseDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(dotOpacity_);
  painter.setPen(Qt::NoPen);
  const QPointF centre = QRectF(rect()).center();
  QColor ring = color_;
  ring.setAlphaF(ring.alphaF() * 0.25f);
  painter.setBrush(ring);
  painter.drawEllipse(centre, 9, 9);
  painter.setBrush(color_);
  painter.drawEllipse(centre, 5, 5);
}

}  // namespace pictavo
