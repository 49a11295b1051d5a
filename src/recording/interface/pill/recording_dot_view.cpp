#include "recording/interface/pill/recording_dot_view.h"

#include "capture/overlay/style/recording_motion.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"

#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace pictavo {

namespace {
const QString pulseKey = QStringLiteral("rec.pulse");
}

RecordingDotView::RecordingDotView(QWidget* parent)
    : QWidget(parent), color_(Theme::recordingRed().resolve(Appearance{.dark = true})) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RecordingDotView::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void RecordingDotView::setPulses(bool pulses) {
  if (pulses == pulses_) return;
  pulses_ = pulses;
  updatePulse();
}

bool RecordingDotView::isPulsing() const { return Animations::find(this, pulseKey) != nullptr; }

void RecordingDotView::setPulseOpacity(double opacity) {
  pulseOpacity_ = opacity;
  update();
}

void RecordingDotView::updatePulse() {
  if (!pulses_ || !isVisible() || RecordingMotion::isReduced()) {
    Animations::remove(this, pulseKey);
    setPulseOpacity(1);
    return;
  }
  if (isPulsing()) return;
  // 1 → 0.4 in 0.9 s and back, for ever.
  auto* pulse = new QPropertyAnimation(this, "pulseOpacity");
  pulse->setDuration(1800);
  pulse->setKeyValueAt(0, 1.0);
  pulse->setKeyValueAt(0.5, 0.4);
  pulse->setKeyValueAt(1, 1.0);
  pulse->setEasingCurve(QEasingCurve::InOutSine);
  pulse->setLoopCount(-1);
  Animations::add(this, pulseKey, pulse);
}

void RecordingDotView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updatePulse();
}

void RecordingDotView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Animations::remove(this, pulseKey);
  pulseOpacity_ = 1;
}

void RecordingDotView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double d = std::min(width(), height());
  painter.setOpacity(pulseOpacity_);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
}

}  // namespace pictavo
