#pragma once

#include <QAbstractAnimation>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>

class QObject;
class QPainter;
class QWidget;

namespace pictavo {

// Keyed animations: at most one animation per (target, key); adding another under the same key stops and
// replaces the running one, as a layer does with its animation keys. Animations are owned by the registry
// and deleted when they stop or are replaced, or when the target goes away.
namespace Animations {

// Starts `animation` on `target` under `key`, replacing the animation running there. Returns it.
QAbstractAnimation* add(QObject* target, const QString& key, QAbstractAnimation* animation);
// The animation running on `target` under `key`, or nullptr.
QAbstractAnimation* find(const QObject* target, const QString& key);
// Stops and deletes the animation under `key`, if any.
void remove(QObject* target, const QString& key);

}  // namespace Animations

// A damped spring from 0 to 1 (mass 1, starting at rest): the position at a time, and how long it takes to
// settle within half a percent of its end.
struct Spring {
  double stiffness = 300;
  double damping = 20;
  double mass = 1;

  double position(double seconds) const;
  double settlingTime() const;
};

// Animates a value along a spring: the animation lasts the spring's settling time and ends exactly at the
// end value.
class SpringAnimation : public QVariantAnimation {
  Q_OBJECT

 public:
  SpringAnimation(Spring spring, QObject* parent = nullptr);
  const Spring& spring() const { return spring_; }

 protected:
  QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

 private:
  Spring spring_;
};

// The redraws of a widget cross-fade from its current look to its next one over `seconds`. Does nothing
// for a widget that is not visible in a window, nor under Reduce Motion unless `underReducedMotion` (a fade
// that stands in for motion).
void crossFade(QWidget* widget, double seconds, bool underReducedMotion = false);

// The press feedback of a control: shrinks it to 96 % in 0.09 s while pressed (not when disabled, nor with
// reduced motion) and springs it back (stiffness 520, damping 22) when released. Works on widgets that paint
// themselves with a "pressScale" property; others are left alone.
void animatePress(QWidget* widget, bool pressed);
// Scales what `painter` draws next about the centre of `widget` by `pressScale`, the picture of that feedback.
void scaleForPress(QPainter& painter, const QWidget& widget, double pressScale);

}  // namespace pictavo
