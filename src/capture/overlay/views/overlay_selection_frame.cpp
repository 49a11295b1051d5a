#include "capture/overlay/views/overlay_selection_frame.h"

#include "annotate/resize_handle.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace pictavo {

namespace {

const QString morphKey = QStringLiteral("overlay.morph");

using RoundedBox = OverlaySelectionFrame::RoundedBox;

RoundedBox between(const RoundedBox& from, const RoundedBox& to, double t) {
  const auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return {QRectF(QPointF(mix(from.rect.left(), to.rect.left()), mix(from.rect.top(), to.rect.top())),
                 QPointF(mix(from.rect.right(), to.rect.right()), mix(from.rect.bottom(), to.rect.bottom()))),
          mix(from.radius, to.radius)};
}

QColor frameAccent() { return Theme::accent().resolve({}); }

}  // namespace

OverlaySelectionFrame::OverlaySelectionFrame(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  apply(std::nullopt, false);
}

void OverlaySelectionFrame::addRoundedRect(const QRectF& rect, double cornerRadius, QPainterPath& path) {
  const double r = std::clamp(cornerRadius, 0.0, std::min(rect.width() / 2, rect.height() / 2));
  const double k = 0.5523 * r;
  const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
  path.moveTo(minX + r, minY);
  path.lineTo(maxX - r, minY);
  path.cubicTo(maxX - r + k, minY, maxX, minY + r - k, maxX, minY + r);
  path.lineTo(maxX, maxY - r);
  path.cubicTo(maxX, maxY - r + k, maxX - r + k, maxY, maxX - r, maxY);
  path.lineTo(minX + r, maxY);
  path.cubicTo(minX + r - k, maxY, minX, maxY - r + k, minX, maxY - r);
  path.lineTo(minX, minY + r);
  path.cubicTo(minX, minY + r - k, minX + r - k, minY, minX + r, minY);
  path.closeSubpath();
}

OverlaySelectionFrame::Outlines OverlaySelectionFrame::outlines() const {
  Outlines outlines;
  if (!shape_) return outlines;
  outlines.hole = RoundedBox{shape_->rect, shape_->radius};
  if (shape_->isHighlight) outlines.border = RoundedBox{shape_->rect.adjusted(1, 1, -1, -1), std::max(shape_->radius - 1, 0.0)};
  else outlines.border = RoundedBox{shape_->rect.adjusted(-1, -1, 1, 1), 0};
  if (shape_->handles) {
    for (ResizeHandle handle : allCases<ResizeHandle>())
      outlines.handles.push_back(RoundedBox{ResizeHandles::rect(handle, shape_->rect, 8), 2});
  }
  return outlines;
}

OverlaySelectionFrame::Paths OverlaySelectionFrame::pathsOf(const Outlines& outlines) const {
  Paths paths;
  paths.dim.setFillRule(Qt::OddEvenFill);
  paths.dim.addRect(rect());
  if (outlines.hole) addRoundedRect(outlines.hole->rect, outlines.hole->radius, paths.dim);
  if (outlines.border) {
    QPainterPath border;
    addRoundedRect(outlines.border->rect, outlines.border->radius, border);
    paths.border = border;
  }
  if (!outlines.handles.empty()) {
    QPainterPath handles;
    for (const RoundedBox& box : outlines.handles) addRoundedRect(box.rect, box.radius, handles);
    paths.handles = handles;
  }
  return paths;
}

void OverlaySelectionFrame::setShape(const std::optional<Shape>& shape, bool dims, bool animated) {
  if (shape == shape_ && dims == dims_) return;
  const std::optional<Shape> previous = shape_;
  const bool changed = previous != shape;
  const bool morph = animated && previous && shape && !RecordingMotion::isReduced();
  // The fade starts from a picture of the old look, when it was on screen: a frame about to show first shows
  // its shape at once, as the overlay itself appears.
  if (animated && !morph && changed && painted_) RecordingMotion::crossFade(this, 0.12);
  shape_ = shape;
  dims_ = dims;
  apply(previous, morph);
}

void OverlaySelectionFrame::apply(const std::optional<Shape>& previous, bool morph) {
  const Outlines target = outlines();
  if (!morph) {
    Animations::remove(this, morphKey);
    shown_ = target;
    update();
    return;
  }
  // Starts from what is shown, also in the middle of a running morph.
  const Outlines from = shown_;
  const bool handlesMorph = previous && previous->handles && shape_->handles && from.handles.size() == target.handles.size();
  auto* animation = new QVariantAnimation;
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(180);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation, &QVariantAnimation::valueChanged, this, [this, from, target, handlesMorph](const QVariant& v) {
    const double t = v.toDouble();
    shown_.hole = from.hole ? between(*from.hole, *target.hole, t) : target.hole;
    shown_.border = from.border ? between(*from.border, *target.border, t) : target.border;
    if (handlesMorph) {
      for (std::size_t i = 0; i < target.handles.size(); ++i) shown_.handles[i] = between(from.handles[i], target.handles[i], t);
    }
    update();
  });
  shown_.handles = handlesMorph ? from.handles : target.handles;
  Animations::add(this, morphKey, animation);
}

void OverlaySelectionFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  apply(shape_, false);
}

void OverlaySelectionFrame::paintEvent(QPaintEvent*) {
  painted_ = true;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Paths shown = shownPaths();
  if (dims_) painter.fillPath(shown.dim, Theme::scrim().resolve({}));
  if (shown.border) painter.strokePath(*shown.border, QPen(frameAccent(), 2));
  if (shown.handles) {
    painter.fillPath(*shown.handles, Qt::white);
    painter.strokePath(*shown.handles, QPen(frameAccent(), 1.5));
  }
}

}  // namespace pictavo
