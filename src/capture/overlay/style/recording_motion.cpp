#include "capture/overlay/style/recording_motion.h"

#include "capture/overlay/style/overlay_surface_effect.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"

#include <QPropertyAnimation>
#include <QWidget>

#include <cmath>

namespace pictavo::RecordingMotion {

bool isReduced() { return Motion::reduceMotion(); }

void crossFade(QWidget* view, double duration) { pictavo::crossFade(view, duration, true); }

void appear(QWidget* view, std::optional<QPointF> anchor, double offset, double scale, double duration) {
  if (!view) return;
  auto* effect = OverlaySurfaceEffect::of(view);
  auto* fade = new QPropertyAnimation(effect, "opacity");
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setDuration(int(std::lround(0.8 * duration * 1000)));
  fade->setEasingCurve(QEasingCurve::OutCubic);
  Animations::add(view, QStringLiteral("rec.appear.opacity"), fade);

  Animations::remove(view, QStringLiteral("rec.appear.transform"));
  effect->setPlacement(0, 1, anchor);
  if (isReduced() || (offset == 0 && scale == 1)) return;
  auto* spring = new SpringAnimation(Spring{.stiffness = 900, .damping = 56});
  spring->setDuration(int(std::lround(duration * 1000)));
  spring->setStartValue(0.0);
  spring->setEndValue(1.0);
  QObject::connect(spring, &QVariantAnimation::valueChanged, effect, [effect, offset, scale, anchor](const QVariant& v) {
    const double p = v.toDouble();
    effect->setPlacement(offset * (1 - p), scale + (1 - scale) * p, anchor);
  });
  effect->setPlacement(offset, scale, anchor);
  Animations::add(view, QStringLiteral("rec.appear.transform"), spring);
}

void scaleTo(QWidget* view, double scale, double duration) {
  if (!view || isReduced()) return;
  auto* effect = OverlaySurfaceEffect::of(view);
  auto* change = new QVariantAnimation;
  change->setDuration(int(std::lround(duration * 1000)));
  change->setStartValue(effect->scale());
  change->setEndValue(scale);
  change->setEasingCurve(QEasingCurve::InOutQuad);
  QObject::connect(change, &QVariantAnimation::valueChanged, effect,
                   [effect](const QVariant& v) { effect->setPlacement(effect->lift(), v.toDouble()); });
  Animations::add(view, QStringLiteral("rec.appear.transform"), change);
}

}  // namespace pictavo::RecordingMotion
