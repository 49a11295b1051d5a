#include "foundation/widgets/motion/animations.h"

#include "foundation/theme/theme.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QWidget>

#include <cmath>

namespace pictavo {
namespace {

const char* const registryName = "pictavo.animations";

// Lives as a child of the target, so the animations go with it.
class AnimationRegistry : public QObject {
 public:
  explicit AnimationRegistry(QObject* target) : QObject(target) { setObjectName(registryName); }
  QHash<QString, QPointer<QAbstractAnimation>> running;
};

AnimationRegistry* registryOf(const QObject* target, bool create) {
  for (QObject* child : target->children()) {
    if (child->objectName() == QLatin1String(registryName)) {
      if (auto* registry = dynamic_cast<AnimationRegistry*>(child)) return registry;
    }
  }
  return create ? new AnimationRegistry(const_cast<QObject*>(target)) : nullptr;
}

// The widget as it looks now, without the window colour a grab paints behind it: the snapshot of a
// see-through widget stays see-through, so the fade shows no pale block.
QPixmap snapshotOf(QWidget* widget) {
  const qreal ratio = widget->devicePixelRatioF();
  QPixmap pixmap(widget->size() * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
  return pixmap;
}

// Paints a snapshot of the widget's old look over it, fading out.
class FadeOverlay : public QWidget {
 public:
  FadeOverlay(QWidget* host, QPixmap snapshot) : QWidget(host), snapshot_(std::move(snapshot)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(host->rect());
    show();
    raise();
  }
  void setOpacity(double opacity) {
    opacity_ = opacity;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawPixmap(rect(), snapshot_);
  }

 private:
  QPixmap snapshot_;
  double opacity_ = 1;
};

}  // namespace

QAbstractAnimation* Animations::add(QObject* target, const QString& key, QAbstractAnimation* animation) {
  auto* registry = registryOf(target, true);
  if (auto previous = registry->running.take(key)) {
    previous->stop();
    delete previous;
  }
  animation->setParent(registry);
  registry->running.insert(key, animation);
  QObject::connect(animation, &QAbstractAnimation::finished, animation, [registry, key, animation] {
    if (registry->running.value(key) == animation) registry->running.remove(key);
    animation->deleteLater();
  });
  animation->start();
  return animation;
}

QAbstractAnimation* Animations::find(const QObject* target, const QString& key) {
  auto* registry = registryOf(target, false);
  return registry ? registry->running.value(key).data() : nullptr;
}

void Animations::remove(QObject* target, const QString& key) {
  auto* registry = registryOf(target, false);
  if (!registry) return;
  if (auto animation = registry->running.take(key)) {
    animation->stop();
    delete animation;
  }
}

double Spring::position(double t) const {
  if (t <= 0) return 0;
  const double omega = std::sqrt(stiffness / mass);
  const double zeta = damping / (2 * std::sqrt(stiffness * mass));
  if (zeta < 1) {
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) *
                   (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
  }
  if (zeta == 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
  const double root = omega * std::sqrt(zeta * zeta - 1);
  const double r1 = -zeta * omega + root;
  const double r2 = -zeta * omega - root;
  return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double Spring::settlingTime() const {
  // Walk forward until the spring stays within 0.5 % of its end for good.
  const double step = 1.0 / 240;
  double lastOutside = 0;
  for (double t = 0; t < 10; t += step) {
    if (std::abs(1 - position(t)) > 0.005) lastOutside = t;
    else if (t - lastOutside > 0.25) break;
  }
  return lastOutside + step;
}

SpringAnimation::SpringAnimation(Spring spring, QObject* parent) : QVariantAnimation(parent), spring_(spring) {
  setDuration(int(std::ceil(spring_.settlingTime() * 1000)));
  setEasingCurve(QEasingCurve::Linear);
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
  const double t = progress * duration() / 1000.0;
  const double amount = progress >= 1 ? 1 : spring_.position(t);
  return QVariantAnimation::interpolated(from, to, amount);
}

void crossFade(QWidget* widget, double seconds, bool underReducedMotion) {
  if (!widget || !widget->isVisible() || !widget->window() || widget->size().isEmpty() || seconds <= 0) return;
  if (Motion::reduceMotion() && !underReducedMotion) return;
  Animations::remove(widget, QStringLiteral("rec.crossFade"));
  auto* overlay = new FadeOverlay(widget, snapshotOf(widget));
  auto* fade = new QVariantAnimation;
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setDuration(int(seconds * 1000));
  QObject::connect(fade, &QVariantAnimation::valueChanged, overlay,
                   [overlay](const QVariant& value) { overlay->setOpacity(value.toDouble()); });
  QObject::connect(fade, &QObject::destroyed, overlay, [overlay] { overlay->deleteLater(); });
  Animations::add(widget, QStringLiteral("rec.crossFade"), fade);
}

void animatePress(QWidget* widget, bool pressed) {
  if (!widget || !widget->property("pressScale").isValid()) return;
  const double current = widget->property("pressScale").toDouble();
  QVariantAnimation* animation = nullptr;
  if (pressed) {
    auto* shrink = new QPropertyAnimation(widget, "pressScale");
    shrink->setDuration(90);
    shrink->setEasingCurve(QEasingCurve::OutQuad);
    shrink->setEndValue(widget->isEnabled() && !Motion::reduceMotion() ? 0.96 : 1.0);
    animation = shrink;
  } else {
    auto* back = new SpringAnimation(Spring{.stiffness = 520, .damping = 22});
    QObject::connect(back, &QVariantAnimation::valueChanged, widget,
                     [widget](const QVariant& value) { widget->setProperty("pressScale", value); });
    back->setEndValue(1.0);
    animation = back;
  }
  animation->setStartValue(current);
  Animations::add(widget, QStringLiteral("rec.press"), animation);
}

void scaleForPress(QPainter& painter, const QWidget& widget, double pressScale) {
  if (pressScale == 1) return;
  const QPointF centre = QRectF(widget.rect()).center();
  painter.translate(centre);
  painter.scale(pressScale, pressScale);
  painter.translate(-centre);
}

}  // namespace pictavo
