#include "capture/overlay/views/overlay_sliding_highlight.h"

#include "capture/overlay/style/recording_motion.h"
#include "foundation/widgets/motion/animations.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

namespace {
const QString slidePosition = QStringLiteral("overlay.slide.position");
const QString slideBounds = QStringLiteral("overlay.slide.bounds");

SpringAnimation* slideSpring(const QVariant& from, const QVariant& to) {
  auto* spring = new SpringAnimation(Spring{.stiffness = 600, .damping = 45});
  spring->setDuration(220);
  spring->setStartValue(from);
  spring->setEndValue(to);
  return spring;
}
}  // namespace

OverlaySlidingHighlight::OverlaySlidingHighlight(const QColor& color, double radius, QWidget* parent)
    : QWidget(parent), color_(color), radius_(radius) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void OverlaySlidingHighlight::moveTo(const std::optional<QRect>& target, bool animated) {
  if (!target) {
    hide();
    return;
  }
  if (geometry() == *target && !isHidden()) return;
  const bool animate = animated && !isHidden() && !RecordingMotion::isReduced();
  const QRect start = geometry();
  setGeometry(*target);
  show();
  if (!animate) {
    Animations::remove(this, slidePosition);
    Animations::remove(this, slideBounds);
    return;
  }
  auto* position = slideSpring(start.topLeft(), target->topLeft());
  connect(position, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { move(v.toPoint()); });
  auto* bounds = slideSpring(start.size(), target->size());
  connect(bounds, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { resize(v.toSize()); });
  Animations::add(this, slidePosition, position);
  Animations::add(this, slideBounds, bounds);
}

void OverlaySlidingHighlight::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(rect(), radius_, radius_);
  painter.fillPath(path, color_);
}

}  // namespace pictavo
