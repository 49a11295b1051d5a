#include "foundation/widgets/progress/progress_line.h"

#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <cmath>

namespace pictavo {
namespace {

// A filled capsule in one colour; the sweep and the drain move or shrink it.
class ProgressBarView : public QWidget {
 public:
  ProgressBarView(ThemeColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  double opacity = 1;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const double radius = height() / 2.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, color_.resolve(effectiveAppearance(this)));
  }

 private:
  ThemeColor color_;
};

}  // namespace

ProgressLine::ProgressLine(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressLine::setFraction(double fraction) {
  fraction_ = fraction;
  if (!drainBar_) update();
}

void ProgressLine::setIndeterminate(bool indeterminate) {
  if (indeterminate == indeterminate_) return;
  indeterminate_ = indeterminate;
  restartSweep();
}

double ProgressLine::barWidth() const {
  if (drainBar_ || indeterminate_) return 0;
  double widthDrawn = fraction_ < 1 ? width() * std::max(fraction_, 0.0) : width();
  if (widthDrawn <= 0) return 0;
  return std::max(widthDrawn, double(height()));
}

void ProgressLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance a = effectiveAppearance(this);
  const double radius = height() / 2.0;
  QPainterPath track;
  track.addRoundedRect(QRectF(rect()), radius, radius);
  painter.fillPath(track, trackColor.resolve(a));
  const double bar = barWidth();
  if (bar <= 0) return;
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, bar, height()), radius, radius);
  painter.fillPath(path, barColor.resolve(a));
}

void ProgressLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (indeterminate_ && width() != sweptWidth_) restartSweep();
}

void ProgressLine::restartSweep() {
  delete sweepBar_.data();
  sweptWidth_ = 0;
  update();
  if (!indeterminate_ || width() <= 0) return;

  auto* bar = new ProgressBarView(barColor, this);
  const bool reduce = Motion::reduceMotion();
  // With reduced motion a full-width bar pulses; otherwise a 30 % bar glides back and forth.
  const int barWidth = reduce ? width() : std::max(height(), int(std::lround(width() * 0.3)));
  const int travel = width() - barWidth;
  bar->setGeometry(0, 0, barWidth, height());
  bar->show();
  auto* sweep = new QVariantAnimation;
  sweep->setStartValue(0.0);
  sweep->setEndValue(1.0);
  sweep->setDuration(1800);  // 0.9 s each way
  sweep->setLoopCount(-1);
  QObject::connect(sweep, &QVariantAnimation::valueChanged, bar, [bar, reduce, travel](const QVariant& value) {
    const double v = value.toDouble();
    const double phase = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(v < 0.5 ? v * 2 : 2 - v * 2);
    if (reduce) {
      bar->opacity = 1 - 0.65 * phase;
      bar->update();
    } else {
      bar->move(int(std::lround(travel * phase)), 0);
    }
  });
  Animations::add(bar, QStringLiteral("sweep"), sweep);
  sweepBar_ = bar;
  sweptWidth_ = width();
}

void ProgressLine::drain(double seconds) {
  delete drainBar_.data();
  update();
  double start = fraction_ < 1 ? width() * std::max(fraction_, 0.0) : width();
  if (seconds <= 0 || start <= 0) return;
  start = std::max(start, double(height()));
  auto* bar = new ProgressBarView(barColor, this);
  const int startWidth = int(std::lround(start));
  bar->setGeometry(0, 0, startWidth, height());
  bar->show();
  // Shrinks toward its left edge and stays collapsed at the end.
  auto* shrink = new QPropertyAnimation(bar, "size");
  shrink->setDuration(int(seconds * 1000));
  shrink->setStartValue(QSize(startWidth, height()));
  shrink->setEndValue(QSize(0, height()));
  Animations::add(bar, QStringLiteral("drain"), shrink);
  drainBar_ = bar;
  update();
}

void ProgressLine::stopDrain() {
  if (!drainBar_) return;
  delete drainBar_.data();
  update();
}

}  // namespace pictavo
