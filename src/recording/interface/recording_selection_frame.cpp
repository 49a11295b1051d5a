#include "recording/interface/recording_selection_frame.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/widgets/motion/animations.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <algorithm>

namespace pictavo {

namespace {

QRectF lerpRect(const QRectF& a, const QRectF& b, double t) {
  const auto mix = [t](double x, double y) { return x + (y - x) * t; };
  return {mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height())};
}

QRectF collapsed(const QPointF& centre) { return {centre, QSizeF(0, 0)}; }

}  // namespace

RecordingSelectionFrame::RecordingSelectionFrame(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPainterPath RecordingSelectionFrame::roundedRect(const QRectF& r, double radius) {
  const double rr = std::max(0.0, std::min({radius, r.width() / 2, r.height() / 2}));
  const double k = 0.5523 * rr;
  QPainterPath path;
  path.moveTo(r.left() + rr, r.top());
  path.lineTo(r.right() - rr, r.top());
  path.cubicTo(r.right() - rr + k, r.top(), r.right(), r.top() + rr - k, r.right(), r.top() + rr);
  path.lineTo(r.right(), r.bottom() - rr);
  path.cubicTo(r.right(), r.bottom() - rr + k, r.right() - rr + k, r.bottom(), r.right() - rr, r.bottom());
  path.lineTo(r.left() + rr, r.bottom());
  path.cubicTo(r.left() + rr - k, r.bottom(), r.left(), r.bottom() - rr + k, r.left(), r.bottom() - rr);
  path.lineTo(r.left(), r.top() + rr);
  path.cubicTo(r.left(), r.top() + rr - k, r.left() + rr - k, r.top(), r.left() + rr, r.top());
  path.closeSubpath();
  return path;
}

std::array<QPointF, 8> RecordingSelectionFrame::handlePoints(const QRectF& r) {
  const double midX = r.center().x();
  const double midY = r.center().y();
  return {QPointF(r.left(), r.bottom()), QPointF(midX, r.bottom()), QPointF(r.right(), r.bottom()),
          QPointF(r.right(), midY),      QPointF(r.right(), r.top()), QPointF(midX, r.top()),
          QPointF(r.left(), r.top()),    QPointF(r.left(), midY)};
}

void RecordingSelectionFrame::setShape(const std::optional<Shape>& shape, bool animated) {
  if (shape == shape_) return;
  const std::optional<Shape> previous = shape_;
  // The hole grows out of the new rectangle's centre and shrinks into the old one's.
  const QRectF onScreen = morph_ < 1 ? lerpRect(fromHole_, hole_, morph_) : hole_;
  fromHole_ = previous ? onScreen : collapsed(shape ? shape->rect.center() : QRectF(rect()).center());
  fromRadius_ = previous ? holeRadius_ : 0;
  shape_ = shape;
  hole_ = shape ? shape->rect : collapsed(previous ? previous->rect.center() : QRectF(rect()).center());
  holeRadius_ = shape ? shape->radius : 0;
  const bool morphs = animated && !RecordingMotion::isReduced();
  if (morphs) {
    auto* animation = new QPropertyAnimation(this, "morph");
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    Animations::add(this, QStringLiteral("rec.morph"), animation);
    morph_ = 0;
  } else {
    Animations::remove(this, QStringLiteral("rec.morph"));
    morph_ = 1;
    if (animated && previous) RecordingMotion::crossFade(this, 0.12);
  }
  if (animated && !previous && shape) {
    ringOpacity_ = 0;
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(120);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      ringOpacity_ = v.toDouble();
      update();
    });
    Animations::add(this, QStringLiteral("rec.fade"), fade);
  } else if (!animated) {
    ringOpacity_ = 1;
  }
  update();
}

void RecordingSelectionFrame::setHover(const std::optional<QRectF>& hover) {
  if (hover == hover_) return;
  hover_ = hover;
  update();
}

void RecordingSelectionFrame::setMorph(double morph) {
  morph_ = morph;
  update();
}

void RecordingSelectionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF hole = morph_ < 1 ? lerpRect(fromHole_, hole_, morph_) : hole_;
  const double radius = morph_ < 1 ? fromRadius_ + (holeRadius_ - fromRadius_) * morph_ : holeRadius_;
  QPainterPath dim;
  dim.addRect(rect());
  dim.addPath(roundedRect(hole, radius));
  dim.setFillRule(Qt::OddEvenFill);
  painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.42f));
  if (hover_) {
    QPen dashed(QColor::fromRgbF(1, 77 / 255.f, 85 / 255.f, 0.70f), 2);
    dashed.setDashPattern({3, 2});
    painter.strokePath(roundedRect(hover_->adjusted(1, 1, -1, -1), 11), dashed);
  }
  if (!shape_) return;
  painter.setOpacity(ringOpacity_);
  QColor halo = RecordingBarStyle::selectionRed();
  halo.setAlphaF(0.25f);
  painter.strokePath(roundedRect(hole.adjusted(-2, -2, 2, 2), radius > 0 ? radius + 2 : 0), QPen(halo, 4));
  painter.strokePath(roundedRect(hole.adjusted(1, 1, -1, -1), std::max(radius - 1, 0.0)),
                     QPen(RecordingBarStyle::selectionRed(), 2));
  painter.setOpacity(1);
  if (!shape_->handles || morph_ < 1) return;
  painter.setPen(QPen(RecordingBarStyle::selectionRed(), 1.5));
  painter.setBrush(Qt::white);
  for (const QPointF& p : handlePoints(shape_->rect)) painter.drawEllipse(p, 4, 4);
}

}  // namespace pictavo
