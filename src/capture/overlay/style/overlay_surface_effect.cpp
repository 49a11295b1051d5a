#include "capture/overlay/style/overlay_surface_effect.h"

#include "annotate/gaussian_blur.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace pictavo {

OverlaySurfaceEffect::OverlaySurfaceEffect(QWidget* view) : QGraphicsEffect(view) {}

OverlaySurfaceEffect* OverlaySurfaceEffect::find(const QWidget* view) {
  return view ? qobject_cast<OverlaySurfaceEffect*>(view->graphicsEffect()) : nullptr;
}

OverlaySurfaceEffect* OverlaySurfaceEffect::of(QWidget* view) {
  if (auto* effect = find(view)) return effect;
  auto* effect = new OverlaySurfaceEffect(view);
  view->setGraphicsEffect(effect);
  return effect;
}

void OverlaySurfaceEffect::setShadow(const std::optional<Shadow>& shadow) {
  if (shadow == shadow_) return;
  shadow_ = shadow;
  cachedShadow_ = {};
  updateBoundingRect();
  update();
}

void OverlaySurfaceEffect::setOpacity(double opacity) {
  opacity_ = opacity;
  update();
}

void OverlaySurfaceEffect::setPlacement(double lift, double scale, std::optional<QPointF> anchor) {
  lift_ = lift;
  scale_ = scale;
  anchor_ = anchor;
  updateBoundingRect();
  update();
}

double OverlaySurfaceEffect::shadowMargin() const {
  return shadow_ ? std::ceil(std::max(shadow_->blurRadius, 0.0) * 1.5) + 2 : 0;
}

QRectF OverlaySurfaceEffect::boundingRectFor(const QRectF& rect) const {
  const double m = shadowMargin();
  const double below = m + (shadow_ ? std::abs(shadow_->offset) : 0) + std::max(lift_, 0.0);
  return rect.adjusted(-m, -m, m, below);
}

const QImage& OverlaySurfaceEffect::shadowImage(QSizeF size, qreal dpr) {
  if (!cachedShadow_.isNull() && cachedSize_ == size && cachedRatio_ == dpr) return cachedShadow_;
  const double m = shadowMargin();
  const QSize pixels(int(std::ceil((size.width() + 2 * m) * dpr)), int(std::ceil((size.height() + 2 * m) * dpr)));
  QImage image(pixels, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(m, m), size), shadow_->cornerRadius, shadow_->cornerRadius);
    QColor color = shadow_->color;
    color.setAlphaF(float(color.alphaF() * shadow_->opacity));
    p.fillPath(path, color);
  }
  GaussianBlur::apply(image, shadow_->blurRadius * dpr / 2);
  image.setDevicePixelRatio(dpr);
  cachedShadow_ = image;
  cachedSize_ = size;
  cachedRatio_ = dpr;
  return cachedShadow_;
}

void OverlaySurfaceEffect::draw(QPainter* painter) {
  if (opacity_ <= 0) return;
  const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
  painter->save();
  painter->setOpacity(painter->opacity() * opacity_);
  if (lift_ != 0 || scale_ != 1) {
    const QPointF anchor = anchor_.value_or(bounds.center());
    painter->translate(0, lift_);
    painter->translate(anchor);
    painter->scale(scale_, scale_);
    painter->translate(-anchor);
  }
  if (shadow_ && !bounds.isEmpty()) {
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const double m = shadowMargin();
    painter->drawImage(bounds.topLeft() + QPointF(-m, -m + shadow_->offset), shadowImage(bounds.size(), dpr));
  }
  drawSource(painter);
  painter->restore();
}

}  // namespace pictavo
